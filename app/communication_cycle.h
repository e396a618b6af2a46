#pragma once
// One communication cycle: all device traffic happens here, on the event thread, one turn of
// each feature in the fixed order of the cycle's slots. A slot nobody filled is skipped.

#include "feature/cycle_activity.h"
#include "feature/slot_registry.h"

namespace vkc {

class ControlModel;
class RequestGate;
class RequestLayer;
struct LinkState;
struct RequestFlags;

class CommunicationCycle {
 public:
  // `gate` follows the connection before and after the connection step: requests of a lost
  // connection are dropped before a new one can serve them.
  CommunicationCycle(ControlModel& controls, LinkState& link, RequestFlags& flags, RequestLayer& requests,
                     const CycleSlots& cycleSlots, RequestGate& gate, CycleActivity& activity);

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
  RequestGate& gate_;
  CycleActivity& activity_;
  bool gbAutoRestartTimer_ = true;
  int scalerWhileBootloader_ = 0;
};

}  // namespace vkc
