#include "sim/guarded_controller.h"

#include <algorithm>
#include <chrono>

namespace vkc::sim {

int GuardedController::pollTimeoutMs() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (auto due = controller_.nextOutputDue()) {
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - controller_.now()).count() + 1;
    return static_cast<int>(std::clamp<long long>(wait, 0, 100));
  }
  return 100;
}

}  // namespace vkc::sim
