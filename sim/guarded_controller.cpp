#include "sim/guarded_controller.h"

#include <sys/prctl.h>

#include <algorithm>

namespace vkc::sim {

std::chrono::microseconds GuardedController::pollTimeout() {
  constexpr std::chrono::microseconds kLongest = std::chrono::milliseconds(100);
  // Even with the timer slack at its least, a sleeping thread wakes some tens of microseconds
  // late (more on a virtual machine), which a fraction of a millisecond of wire time would show.
  // So the poll loop wakes this much early and waits out the rest awake, polling without a wait.
  constexpr std::chrono::microseconds kAwake{200};
  std::lock_guard<std::mutex> guard(mutex_);
  if (auto due = controller_.nextOutputDue()) {
    const std::chrono::microseconds left = controller_.wallTimeUntil(*due);
    return left > kAwake ? std::min(left - kAwake, kLongest) : std::chrono::microseconds(0);
  }
  return kLongest;
}

void GuardedController::usePreciseTimeouts() { ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

}  // namespace vkc::sim
