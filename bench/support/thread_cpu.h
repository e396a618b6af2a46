#pragma once
// This thread's CPU time: on a machine that other work keeps busy the clock also counts the
// time a thread waited for a core, its CPU time only what the work itself cost.

#include <time.h>

namespace vkc::bench {

inline double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

}  // namespace vkc::bench
