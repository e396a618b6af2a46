// The data recorder at the controller's fastest rate (90 samples per second, device type
// 4412), drained through the tool's real link parts:
// - over TCP, an hour of the simulated controller's recording, time-compressed (its clock and
//   the cache's clock move by one cycle interval before each recorder step): sample ids lost or
//   never completed over the hour (must be 0, the ids wrap every 12 minutes) and the time one
//   recorder step adds to a cycle;
// - over the pseudo-terminal, in real time (cycles paced by the wall clock, as the window's
//   timer paces them), against a simulated controller that holds every answer back by its wire
//   time (10 bits a byte at 1 Mbaud, the speed after the speed change), as a real one on a
//   serial line does: a step costs what it costs against hardware, and its floor is the wire
//   time of its own bytes. A compressed hour cannot have wire time: the controller's manual
//   clock would hold every answer until the next cycle moved it.
// Step times as median and p99 (on the pseudo-terminal beside the wire time and as a multiple
// of it); each label names the goal it checks. Also the cost of the cache itself per value and
// per cycle without a link.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_link.h"
#include "bench/support/spread.h"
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

// The controller records at 90 per second.
void recordAt90(sim::GuardedController& server) {
  server.withController([](sim::Controller& controller) {
    controller.setParameter(sim::pid::kDeviceType, 1, 4412);
    controller.setParameter(sim::pid::kControlSpeed, 1, 1);
    return 0;
  });
}

using vkc::bench::percentile;

// A step on the pseudo-terminal may take at most this multiple of its own wire time, the goal
// the first read of limits and values has against the same controller.
constexpr double kStepTimesWireGoal = 1.25;

// Every byte of every request and answer the simulated controller handles.
void countWireBytes(sim::GuardedController& server, const std::shared_ptr<std::atomic<std::uint64_t>>& bytes) {
  server.withController([bytes](sim::Controller& controller) {
    controller.setLogger([bytes](char direction, std::string_view frame) {
      if (direction == '<' || direction == '>') bytes->fetch_add(frame.size());
    });
    return 0;
  });
}

// How the recording's time passes.
enum class Pace {
  Compressed,  // the controller's manual clock and the cache's clock jump a cycle before each step
  RealTime,    // the wall clock: each step waits for its cycle's moment
};

// `spanMs` of recording in cycles of `cycleMs`; every sample id must follow the one before.
// With `wireBytes` each step is also set against the wire time of the bytes it moved.
void record(benchmark::State& state, sim::GuardedController& server, Tool& tool, Pace pace, qint64 spanMs,
            const std::shared_ptr<std::atomic<std::uint64_t>>& wireBytes = {}) {
  const auto cycleMs = static_cast<int>(state.range(0));
  const auto start = Clock::now();
  qint64 compressedNow = 0;
  const auto now = [&]() -> qint64 {
    if (pace == Pace::Compressed) return compressedNow;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  auto cache = std::make_unique<RecorderCache>(now);
  RequestFlags flags;
  RecorderReader::Hooks hooks;
  hooks.nominalPeriod = [] { return kPeriod90; };
  RecorderReader reader(*cache, tool.requests, tool.state, flags, hooks);

  std::vector<double> stepMs, wireMs, timesWire;
  stepMs.reserve(static_cast<std::size_t>(spanMs / cycleMs));
  std::uint64_t samples = 0;
  std::uint64_t lostIds = 0;
  std::uint64_t failedSteps = 0;
  int expectedId = -1;
  int checked = 0;  // next slot to check
  for (auto _ : state) {
    reader.DSO_Run();  // the recorder's position: from here on every sample counts
    for (qint64 elapsed = cycleMs; elapsed <= spanMs; elapsed += cycleMs) {
      if (pace == Pace::Compressed) {
        server.withController([cycleMs](sim::Controller& controller) {
          controller.advance(std::chrono::milliseconds(cycleMs));
          return 0;
        });
        compressedNow += cycleMs;
      } else {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(elapsed));
      }
      const std::uint64_t bytesBefore = wireBytes ? wireBytes->load() : 0;
      const auto t0 = Clock::now();
      reader.DSO_Run();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      stepMs.push_back(ms);
      if (wireBytes) {
        // 10 bits a byte at 1 Mbaud: 10 us a byte.
        const double wire = static_cast<double>(wireBytes->load() - bytesBefore) * 10.0 / 1000.0;
        wireMs.push_back(wire);
        if (wire > 0) timesWire.push_back(ms / wire);
      }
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
  state.counters["expected"] = static_cast<double>(spanMs) * 90.0 / 1000.0;
  state.counters["lost_ids"] = static_cast<double>(lostIds);
  state.counters["failed_steps"] = static_cast<double>(failedSteps);
  vkc::bench::reportSpread(state, "step_ms", stepMs);
  state.counters["step_max_ms"] = percentile(stepMs, 1.0);
  state.counters["rate_hz"] = cache->TimeStep() > 0.0 ? 1.0 / cache->TimeStep() : 0.0;
  if (lostIds != 0 || failedSteps != 0) return state.SkipWithError("the cache did not keep up");
  // The step must leave room in its cycle for the rest of the cycle's work.
  bool held = percentile(stepMs, 0.99) < cycleMs;
  std::string goal = "goal: lost_ids == 0, step_ms_p99 < " + std::to_string(cycleMs);
  if (wireBytes) {
    vkc::bench::reportSpread(state, "step_wire_ms", wireMs);
    vkc::bench::reportSpread(state, "step_times_wire", timesWire);
    held = held && percentile(timesWire, 0.5) <= kStepTimesWireGoal;
    goal = "wire time; " + goal + ", step_times_wire_median <= 1.25";
  }
  state.SetLabel(std::to_string(cycleMs) + " ms cycles; " + goal + ": " + (held ? "held" : "MISSED"));
}

void BM_RecorderHourOverTcp(benchmark::State& state) {
  sim::TcpServer server(sim::ControllerOptions{1, true});
  if (!server.start(0)) return state.SkipWithError("cannot listen");
  recordAt90(server);
  auto tool = std::make_unique<Tool>(server.port());
  if (!tool->connect("Ethernet", "127.0.0.1")) return state.SkipWithError("not connected");
  record(state, server, *tool, Pace::Compressed, kHourMs);
}
BENCHMARK(BM_RecorderHourOverTcp)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: the cycle in milliseconds, the seconds of recording.
void BM_RecorderOverPtyWithWireTime(benchmark::State& state) {
  QTemporaryDir dir;
  QTemporaryDir emptySysfs;
  const std::string path = dir.path().toStdString() + "/vkc-sim-pty";
  sim::SerialServer server;
  server.withController([](sim::Controller& controller) {
    controller.setWireTime(true);
    return 0;
  });
  if (!server.startPty(path)) return state.SkipWithError("no pty");
  ::setenv(kExtraSerialPortsVariable, path.c_str(), 1);
  recordAt90(server);
  auto wireBytes = std::make_shared<std::atomic<std::uint64_t>>(0);
  countWireBytes(server, wireBytes);
  auto tool = std::make_unique<Tool>(0, emptySysfs.path().toStdString());
  tool->state.SeSoTCP_NoUSBDelay = true;
  if (tool->connect("USB", "")) record(state, server, *tool, Pace::RealTime, state.range(1) * 1000, wireBytes);
  else state.SkipWithError("not connected");
  ::unsetenv(kExtraSerialPortsVariable);
}
BENCHMARK(BM_RecorderOverPtyWithWireTime)
    ->Args({100, 60})
    ->Args({1000, 60})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
