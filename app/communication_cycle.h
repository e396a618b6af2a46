#pragma once
// One communication cycle: all device traffic happens here, on the event thread, one turn of
// each feature in the fixed order of the cycle's slots. A slot nobody filled is skipped.

#include <chrono>
#include <functional>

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
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // While a firmware update runs, the service block runs in one cycle out of eleven, and no
  // sooner than this after its last run unless a request waits for it; the controller's state
  // is read no sooner than a second after the last reading.
  static constexpr std::chrono::seconds kServiceBlockPeriodDuringUpdate{5};
  static constexpr std::chrono::seconds kStateInfoPeriodDuringUpdate{1};

  // `gate` follows the connection before and after the connection step: requests of a lost
  // connection are dropped before a new one can serve them. `clock` paces the service block
  // during an update (the steady clock when none is given).
  CommunicationCycle(ControlModel& controls, LinkState& link, RequestFlags& flags, RequestLayer& requests,
                     const CycleSlots& cycleSlots, RequestGate& gate, CycleActivity& activity, Clock clock = {});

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
  Clock clock_;
  bool gbAutoRestartTimer_ = true;
  int scalerWhileBootloader_ = 0;
  std::chrono::steady_clock::time_point lastServiceBlock_{};
  std::chrono::steady_clock::time_point lastStateInfo_{};
};

}  // namespace vkc
