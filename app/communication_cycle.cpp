#include "app/communication_cycle.h"

#include "controls/control_model.h"
#include "feature/request_flags.h"
#include "feature/request_gate.h"
#include "link/link_state.h"
#include "link/request_layer.h"

namespace vkc {
namespace {
// While a firmware update runs, the service block runs in one cycle out of this many plus one.
constexpr int kCyclesSkippedDuringUpdate = 10;
}  // namespace

CommunicationCycle::CommunicationCycle(ControlModel& controls, LinkState& link, RequestFlags& flags,
                                       RequestLayer& requests, const CycleSlots& cycleSlots,
                                       RequestGate& gate, CycleActivity& activity, Clock clock)
    : controls_(controls),
      link_(link),
      flags_(flags),
      requests_(requests),
      slots_(cycleSlots),
      gate_(gate),
      activity_(activity),
      clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }) {}

void CommunicationCycle::CommunicationManagement() {
  if (activity_.busy()) return;
  Control& timer = controls_[QStringLiteral("timer_com")];
  {
    const CycleActivity::Scope cycle(activity_);
    timer.setEnabled(false);
    runCycle();
  }
  // Re-armed here and nowhere else, so whatever a step did to the timer, the next cycle starts
  // after this one has ended.
  if (gbAutoRestartTimer_) timer.setEnabled(true);
}

void CommunicationCycle::runCycle() {
  gate_.update();
  slots_.run(link_.ConETH ? CycleSlot::ETH_ComManagement : CycleSlot::FTDI_ComManagement);
  gate_.update();

  slots_.run(CycleSlot::PAR_ConfigValidate);

  if (!link_.gbServiceComOK && !link_.gbBootloaderComOK) return runAlways();
  slots_.run(CycleSlot::BootloaderRun);
  if (flags_.gbButton_Reset) {
    flags_.gbButton_Reset = false;
    link_.SeSoTCP_ResetIsPending = true;
    requests_.CommSetTimeout(STimeout_Short);
    slots_.run(CycleSlot::ResetTheDevice);
  }
  if (link_.gbServiceComOK) {
    const Control* disable = controls_.find(QStringLiteral("checkBox_DisableSericeCom"));
    if (!(disable && disable->checked())) runServiceBlock();
    slots_.run(CycleSlot::ControlEvents);
    slots_.run(CycleSlot::Debug_WriteMonitorDataToFile);
  }
  runAlways();
}

void CommunicationCycle::runAlways() {
  slots_.run(CycleSlot::DSO_Run);
  // A download runs a cycle every few milliseconds; a request for the state in each of them
  // took a hundredth of the line. The download's own requests notice a lost controller, and an
  // update that ends (a lost link included) lets the next cycle read the state at once.
  const auto now = clock_();
  if (!flags_.gbButton_Bootloader || now - lastStateInfo_ >= kStateInfoPeriodDuringUpdate) {
    slots_.run(CycleSlot::SetStateInfo);
    lastStateInfo_ = now;
  }
  slots_.run(CycleSlot::SeSoTCP_Run);
  slots_.run(CycleSlot::CalculateMonitorCHxActualOutputPower);
}

void CommunicationCycle::runServiceBlock() {
  const auto now = clock_();
  if (flags_.gbButton_Bootloader) {
    const bool cyclesDue = scalerWhileBootloader_ == 0;
    if (scalerWhileBootloader_ > 0) --scalerWhileBootloader_;
    // Counted in cycles alone, the block would follow the cycle's length: every half second
    // during a download over USB, every few milliseconds over TCP, and its reads of the values
    // took a twentieth of the line. Nothing of the update waits for the block; it keeps the
    // values and the monitor moving at a slow pace meanwhile. A request someone raised (a
    // button, a remote write) is served in one cycle out of eleven, as ever.
    RequestFlags others = flags_;
    others.gbButton_Bootloader = false;
    const bool requestWaits = !(others == RequestFlags{});
    if (!cyclesDue || (!requestWaits && now - lastServiceBlock_ < kServiceBlockPeriodDuringUpdate)) return;
  }
  for (CycleSlot slot : {CycleSlot::PAR_ConfigCyclicRead, CycleSlot::ServiceEvents, CycleSlot::ServiceSpecialFunctions,
                         CycleSlot::AutoTune_Run, CycleSlot::LUT_Run, CycleSlot::GetFlashStatus,
                         CycleSlot::FastGraph_Run}) {
    slots_.run(slot);
  }
  scalerWhileBootloader_ = kCyclesSkippedDuringUpdate;
  lastServiceBlock_ = now;
}

}  // namespace vkc
