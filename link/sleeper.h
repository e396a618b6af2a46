#pragma once
// The 1-ms pauses of the request layer go through this, so tests count pauses instead of sleeping.

#include <chrono>
#include <thread>

namespace vkc {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleepMs(unsigned milliseconds) = 0;
};

class ThreadSleeper : public Sleeper {
 public:
  void sleepMs(unsigned milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

}  // namespace vkc
