#pragma once
// The simulated controller together with the lock that a server's poll thread and the
// threads driving the server (tests, the program's own console) share.

#include <chrono>
#include <ctime>
#include <mutex>

#include "sim/controller.h"

namespace vkc::sim {

class GuardedController {
 public:
  explicit GuardedController(ControllerOptions options) : controller_(options) {}

  // Hold the lock while touching the controller from another thread.
  std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }
  template <class F>
  auto withController(F&& f) {
    std::lock_guard<std::mutex> guard(mutex_);
    return f(controller_);
  }
  // Unguarded access: only before the server starts or with lock() held.
  Controller& controller() { return controller_; }

 protected:
  // How long a poll loop may sleep: until shortly before the controller's next timed output is
  // due (the rest it polls awake), at most 100 ms; wire time holds answers back for fractions of
  // a millisecond.
  std::chrono::microseconds pollTimeout();
  // For the calling poll thread: wake at the time-out, not up to the default 50 us later.
  static void usePreciseTimeouts();

  Controller controller_;
  std::mutex mutex_;
};

// A poll time-out for ppoll.
inline timespec toTimespec(std::chrono::microseconds t) {
  return {static_cast<time_t>(t.count() / 1000000), static_cast<long>(t.count() % 1000000) * 1000};
}

}  // namespace vkc::sim
