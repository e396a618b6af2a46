#pragma once
// One communication cycle: all device traffic happens here, on the event thread, one step of
// each feature in a fixed order. Features plug in as steps; a step left empty is skipped.

#include <functional>

namespace vkc {

class ControlModel;
class RequestLayer;
struct LinkState;
struct RequestFlags;

struct CycleSteps {
  using Step = std::function<void()>;
  Step ETH_ComManagement;
  Step FTDI_ComManagement;
  Step PAR_ConfigValidate;  // PAR_Config(8)
  Step BootloaderRun;
  Step ResetTheDevice;
  Step PAR_ConfigCyclicRead;  // PAR_Config(4)
  Step ServiceEvents;
  Step ServiceSpecialFunctions;
  Step AutoTune_Run;
  Step LUT_Run;
  Step GetFlashStatus;
  Step FastGraph_Run;
  Step ControlEvents;
  Step Debug_WriteMonitorDataToFile;
  Step DSO_Run;
  Step SetStateInfo;
  Step SeSoTCP_Run;
  Step CalculateMonitorCHxActualOutputPower;
};

class CommunicationCycle {
 public:
  CommunicationCycle(ControlModel& controls, LinkState& link, RequestFlags& flags, RequestLayer& requests);

  CycleSteps& steps() { return steps_; }

  void CommunicationManagement();


 private:
  static void run(const CycleSteps::Step& step) {
    if (step) step();
  }
  void runServiceBlock();

  ControlModel& controls_;
  LinkState& link_;
  RequestFlags& flags_;
  RequestLayer& requests_;
  CycleSteps steps_;
  bool gbAutoRestartTimer_ = true;
  int scalerWhileBootloader_ = 0;
};

}  // namespace vkc
