#pragma once
// One communication cycle: all device traffic happens here, on the event thread, one turn of
// each feature in the fixed order of the cycle's slots. A slot nobody filled is skipped.

#include <vector>

#include "feature/cycle_activity.h"
#include "feature/slot_registry.h"

namespace vkc {

class Control;
class ControlModel;
class RequestLayer;
struct LinkState;
struct RequestFlags;

class CommunicationCycle {
 public:
  // `serviceConnectionButtons` are enabled exactly while the full service connection stands.
  CommunicationCycle(ControlModel& controls, LinkState& link, RequestFlags& flags, RequestLayer& requests,
                     const CycleSlots& cycleSlots, const std::vector<Control*>& serviceConnectionButtons,
                     CycleActivity& activity);

  // Runs one cycle. A call made while a cycle or other device work runs (a message box's event
  // loop can deliver a timer tick) returns at once: device work never overlaps.
  void CommunicationManagement();

 private:
  void runCycle();
  void runServiceBlock();
  // The steps that run in every cycle, connected or not.
  void runAlways();

  ControlModel& controls_;
  LinkState& link_;
  RequestFlags& flags_;
  RequestLayer& requests_;
  const CycleSlots& slots_;
  const std::vector<Control*>& serviceConnectionButtons_;
  CycleActivity& activity_;
  bool gbAutoRestartTimer_ = true;
  int scalerWhileBootloader_ = 0;
};

}  // namespace vkc
