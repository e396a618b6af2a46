// The data recorder at the controller's fastest rate (90 samples per second, device type
// 4412): an hour of the simulated controller's recording, time-compressed (its clock and the
// cache's clock move by one cycle interval before each recorder step), drained over TCP and
// over the pseudo-terminal through the tool's real link parts. Reported: sample ids lost or
// never completed over the hour (must be 0), the time one recorder step adds to a cycle, and
// the cost of the cache itself per value and per cycle without a link.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_link.h"
#include "feature/request_flags.h"
#include "link/connection_manager.h"
#include "link/serial_port_ftdi.h"
#include "recorder/recorder_cache.h"
#include "recorder/recorder_reader.h"
#include "sim/catalogue.h"
#include "sim/serial_link.h"
#include "sim/tcp_server.h"

namespace {

using namespace vkc;
using Clock = std::chrono::steady_clock;

constexpr double kPeriod90 = 1.0 / 90.0;
constexpr qint64 kHourMs = 3600LL * 1000;

// The link parts as the window wires them.
using Tool = vkc::bench::BenchLink;

// The controller records at 90 per second on its manual clock.
void recordAt90(sim::GuardedController& server) {
  server.withController([](sim::Controller& controller) {
    controller.setParameter(sim::pid::kDeviceType, 1, 4412);
    controller.setParameter(sim::pid::kControlSpeed, 1, 1);
    return 0;
  });
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// One hour of recording in cycles of `cycleMs`; every sample id must follow the one before.
void recordOneHour(benchmark::State& state, sim::GuardedController& server, Tool& tool) {
  const auto cycleMs = static_cast<int>(state.range(0));
  qint64 now = 0;
  auto cache = std::make_unique<RecorderCache>([&now] { return now; });
  RequestFlags flags;
  RecorderReader::Hooks hooks;
  hooks.nominalPeriod = [] { return kPeriod90; };
  RecorderReader reader(*cache, tool.requests, tool.state, flags, hooks);

  std::vector<double> stepUs;
  stepUs.reserve(static_cast<std::size_t>(kHourMs / cycleMs));
  std::uint64_t samples = 0;
  std::uint64_t lostIds = 0;
  std::uint64_t failedSteps = 0;
  int expectedId = -1;
  int checked = 0;  // next slot to check
  for (auto _ : state) {
    reader.DSO_Run();  // the recorder's position: from here on every sample counts
    for (qint64 elapsed = 0; elapsed < kHourMs; elapsed += cycleMs) {
      server.withController([cycleMs](sim::Controller& controller) {
        controller.advance(std::chrono::milliseconds(cycleMs));
        return 0;
      });
      now += cycleMs;
      const auto t0 = Clock::now();
      reader.DSO_Run();
      stepUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      if (reader.status() != 1) {
        ++failedSteps;
        break;
      }
      // Every point up to the newest fully set one, in slot order.
      for (; cache->NrOfPoints() > 0 && checked != cache->NewestEnd(); checked = (checked + 1) % kDsoCacheSize) {
        const sDSO_CachePoint& point = cache->point(checked);
        if (expectedId >= 0 && point.Id != expectedId) lostIds += static_cast<std::uint16_t>(point.Id - expectedId);
        if (!point.fullySet()) ++lostIds;
        expectedId = (point.Id + 1) % kDsoIdCount;
        ++samples;
      }
    }
  }
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["expected"] = static_cast<double>(kHourMs / 1000 * 90);
  state.counters["lost_ids"] = static_cast<double>(lostIds);
  state.counters["failed_steps"] = static_cast<double>(failedSteps);
  state.counters["step_median_us"] = percentile(stepUs, 0.5);
  state.counters["step_p99_us"] = percentile(stepUs, 0.99);
  state.counters["step_max_us"] = percentile(stepUs, 1.0);
  state.counters["rate_hz"] = cache->TimeStep() > 0.0 ? 1.0 / cache->TimeStep() : 0.0;
  state.SetLabel(std::to_string(cycleMs) + " ms cycles");
  if (lostIds != 0 || failedSteps != 0) state.SkipWithError("the cache did not keep up");
}

void BM_RecorderHourOverTcp(benchmark::State& state) {
  sim::TcpServer server(sim::ControllerOptions{1, true});
  if (!server.start(0)) return state.SkipWithError("cannot listen");
  recordAt90(server);
  auto tool = std::make_unique<Tool>(server.port());
  if (!tool->connect("Ethernet", "127.0.0.1")) return state.SkipWithError("not connected");
  recordOneHour(state, server, *tool);
}
BENCHMARK(BM_RecorderHourOverTcp)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecorderHourOverPty(benchmark::State& state) {
  QTemporaryDir dir;
  QTemporaryDir emptySysfs;
  const std::string path = dir.path().toStdString() + "/vkc-sim-pty";
  sim::SerialServer server(sim::ControllerOptions{1, true});
  if (!server.startPty(path)) return state.SkipWithError("no pty");
  ::setenv(kExtraSerialPortsVariable, path.c_str(), 1);
  recordAt90(server);
  auto tool = std::make_unique<Tool>(0, emptySysfs.path().toStdString());
  tool->state.SeSoTCP_NoUSBDelay = true;
  if (tool->connect("USB", "")) recordOneHour(state, server, *tool);
  else state.SkipWithError("not connected");
  ::unsetenv(kExtraSerialPortsVariable);
}
BENCHMARK(BM_RecorderHourOverPty)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One value into the cache: the id's slot found through the index, or a new slot taken.
void BM_CacheAddValue(benchmark::State& state) {
  auto cache = std::make_unique<RecorderCache>([] { return qint64{0}; });
  std::uint16_t id = 0;
  for (auto _ : state) {
    for (int channel = 0; channel < kDsoChannels; ++channel) cache->DSO_AddDataPointToCache(channel, id, 25.0F);
    ++id;  // wraps at 65536; the ring wraps at 11,000
  }
  state.counters["per_value"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDsoChannels,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CacheAddValue);

// The cache's share of one 100-ms cycle at 90 per second, without the link: nine samples of
// six values, the stamping (a batch every other cycle) and the search for the newest point.
void BM_CacheCycle(benchmark::State& state) {
  qint64 now = 0;
  auto cache = std::make_unique<RecorderCache>([&now] { return now; });
  std::uint16_t id = 0;
  for (auto _ : state) {
    now += 100;
    for (int channel = 0; channel < kDsoChannels; ++channel) {
      for (int j = 0; j < 9; ++j) cache->DSO_AddDataPointToCache(channel, static_cast<std::uint16_t>(id + j), 25.0F);
    }
    id = static_cast<std::uint16_t>(id + 9);
    cache->DSO_FillFirstDateTime(kPeriod90);
    cache->DSO_AssignDateTimeToCache();
    cache->DSO_FindNewestFullySetPos();
    benchmark::DoNotOptimize(cache->NrOfPoints());
  }
}
BENCHMARK(BM_CacheCycle)->Unit(benchmark::kMicrosecond);

}  // namespace
