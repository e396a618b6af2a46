#include "app/communication_cycle.h"

#include "app/request_flags.h"
#include "controls/control_model.h"
#include "link/link_state.h"
#include "link/request_layer.h"

namespace vkc {
namespace {
// While a firmware update runs, the service block runs in one cycle out of this many plus one.
constexpr int kCyclesSkippedDuringUpdate = 10;
}  // namespace

CommunicationCycle::CommunicationCycle(ControlModel& controls, LinkState& link, RequestFlags& flags,
                                       RequestLayer& requests)
    : controls_(controls), link_(link), flags_(flags), requests_(requests) {}

void CommunicationCycle::CommunicationManagement() {
  Control& timer = controls_[QStringLiteral("timer_com")];
  timer.setEnabled(false);

  run(link_.ConETH ? steps_.ETH_ComManagement : steps_.FTDI_ComManagement);

  for (const char* name : {"button_ReadConfig", "button_WriteConfig", "button_Send_zrpar_String"}) {
    if (Control* button = controls_.find(QLatin1String(name))) button->setEnabled(link_.gbServiceComOK);
  }

  run(steps_.PAR_ConfigValidate);

  if (link_.gbServiceComOK || link_.gbBootloaderComOK) {
    run(steps_.BootloaderRun);
    if (flags_.gbButton_Reset) {
      flags_.gbButton_Reset = false;
      link_.SeSoTCP_ResetIsPending = true;
      requests_.CommSetTimeout(STimeout_Short);
      run(steps_.ResetTheDevice);
    }
    if (link_.gbServiceComOK) {
      const Control* disable = controls_.find(QStringLiteral("checkBox_DisableSericeCom"));
      if (!(disable && disable->checked())) runServiceBlock();
      run(steps_.ControlEvents);
      run(steps_.Debug_WriteMonitorDataToFile);
    }
  }

  run(steps_.DSO_Run);
  run(steps_.SetStateInfo);
  run(steps_.SeSoTCP_Run);
  run(steps_.CalculateMonitorCHxActualOutputPower);

  if (gbAutoRestartTimer_) timer.setEnabled(true);
}

void CommunicationCycle::runServiceBlock() {
  if (flags_.gbButton_Bootloader && scalerWhileBootloader_ != 0) {
    if (scalerWhileBootloader_ > 0) --scalerWhileBootloader_;
    return;
  }
  run(steps_.PAR_ConfigCyclicRead);
  run(steps_.ServiceEvents);
  run(steps_.ServiceSpecialFunctions);
  run(steps_.AutoTune_Run);
  run(steps_.LUT_Run);
  run(steps_.GetFlashStatus);
  run(steps_.FastGraph_Run);
  scalerWhileBootloader_ = kCyclesSkippedDuringUpdate;
}

}  // namespace vkc
