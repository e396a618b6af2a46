#pragma once
// The pauses of the device link go through this, so tests count pauses, or let simulated time
// pass, instead of sleeping.

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/frame_link.h"

namespace vkc {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleepMs(unsigned milliseconds) = 0;
  // The clock these pauses pass on, for whatever is paced by time between them: the steady
  // clock, or the simulated time of sleepers that pass none.
  virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
  // A pause of at most `limit` that ends as soon as `link` has received bytes; returns how much
  // of it passed (more than nothing). A pause that runs to its end counts as exactly `limit`,
  // however late the system woke us, so a controller that stays silent costs the same pauses
  // and the same time as a plain pause of `limit` does. Sleepers that pass no real time let the
  // whole pause pass, as a silent controller would.
  virtual std::chrono::microseconds pauseForBytes(FrameLink& link, std::chrono::microseconds limit) {
    (void)link;
    sleepMs(static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(limit).count()));
    return limit;
  }
};

class ThreadSleeper : public Sleeper {
 public:
  void sleepMs(unsigned milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
  std::chrono::microseconds pauseForBytes(FrameLink& link, std::chrono::microseconds limit) override {
    const auto start = std::chrono::steady_clock::now();
    if (!link.waitForBytes(limit)) return limit;
    const auto waited = std::chrono::ceil<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    return std::clamp(waited, std::chrono::microseconds(1), limit);
  }
};

}  // namespace vkc
