#pragma once
// The median and the 99th percentile of a run's samples, written as benchmark counters: a
// machine shared with other work makes single figures wander, and the tail is what a user
// notices.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vkc::bench {

// The sample below which `share` of the samples lie (nearest rank); 0 without samples.
inline double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(share * static_cast<double>(values.size()));
  return values[std::min(values.size() - 1, rank)];
}

// Counters `<name>_median` and `<name>_p99`.
inline void reportSpread(benchmark::State& state, const std::string& name, const std::vector<double>& values) {
  state.counters[name + "_median"] = percentile(values, 0.5);
  state.counters[name + "_p99"] = percentile(values, 0.99);
}

// Counters `<name>_median` and `<name>_p01`, for a figure where more is better (a share of a
// floor's pace): its slow runs are at the low end.
inline void reportShareSpread(benchmark::State& state, const std::string& name, const std::vector<double>& values) {
  state.counters[name + "_median"] = percentile(values, 0.5);
  state.counters[name + "_p01"] = percentile(values, 0.01);
}

}  // namespace vkc::bench
