#include "sim/guarded_controller.h"

#include <sys/prctl.h>

#include <algorithm>

namespace vkc::sim {

std::chrono::microseconds GuardedController::pollTimeout() {
  constexpr std::chrono::microseconds kLongest = std::chrono::milliseconds(100);
  std::lock_guard<std::mutex> guard(mutex_);
  if (auto due = controller_.nextOutputDue()) {
    return std::min(controller_.wallTimeUntil(*due), kLongest);
  }
  return kLongest;
}

void GuardedController::usePreciseTimeouts() { ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

}  // namespace vkc::sim
