// The firmware download of a 1 MB Intel HEX file against the simulated controller, as
// back-to-back steps of the update (what the update itself costs; the window's own cycles are
// measured in firmware_window_bench.cpp):
// - over the pseudo-terminal at 1 Mbaud with wire time, against the wire floor (every byte of
//   every request and answer at 10 bits a byte, 1,000,000 bits a second);
// - over TCP, against the request layer's own round trips of the same payloads to a second
//   simulated controller, timed between the tool's cycles so that floor and tool share the load
//   of the moment.
// The figures are the median and the slow end of every run (a best of the runs would hide the
// slow ones a user meets as well). Over the pseudo-terminal each cycle of the download is also
// set against the wire time of its own bytes (median and 99th percentile of that ratio). Each
// label names the goal its figure is checked against.
// And what a user with an adapter waits for after connecting: ReadLimits plus ReadAll over the
// pseudo-terminal at 1 Mbaud with wire time, against its wire floor (median and 99th
// percentile of the ratio over the runs).
// Over the pseudo-terminal the same requests are also sent by a bare client, once asleep in
// poll() and once asking the line without pause: what the machine allows without the tool. On a
// virtual machine a thread woken on an idle virtual processor can wait milliseconds for it to
// run; that shows in the bare client asleep as it does in the tool, and `BM_SleepWakeUpLateness`
// tells how often it happens on the machine at hand.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/firmware/download_session.h"
#include "bench/support/bench_link.h"
#include "bench/support/spread.h"
#include "firmware/bootloader_sequence.h"
#include "link/connection_manager.h"
#include "sim/tcp_server.h"
#include "tests/params/engine_fixture.h"

namespace vkc::test {
namespace {

using namespace vkc::bench;

// The link parts as the window wires them, with real 1-ms pauses, and the firmware update and
// the parameter engine on them.
struct Tool : vkc::bench::BenchLink {
  explicit Tool(std::uint16_t ethernetPort, const std::string& sysfsRoot = "/sys/class/tty")
      : BenchLink(ethernetPort, sysfsRoot) {
    state.SeSoTCP_NoUSBDelay = true;
  }

  Control& control(const char* name) { return controls[QLatin1String(name)]; }

  ControlModel controls;
  DebugOutput debug{addWindowControls(controls)};
  ScriptedDialogs dialogs;
  bool adsSelfTest1 = false, adsSelfTest2 = false, sinkFilterReset = false;
  ParameterEngine engine{controls, requests, debug, dialogs, sleeper,
                         ClosingStepFlags{adsSelfTest1, adsSelfTest2, sinkFilterReset}};
  bool gbButton_Bootloader = false;
  BootloaderSequence sequence{
      BootloaderControls{controls.add(ControlKind::TextBox, QStringLiteral("textBox_BootloaderPath")),
                         controls.add(ControlKind::Label, QStringLiteral("label_BootloaderStatus")),
                         controls.add(ControlKind::ProgressBar, QStringLiteral("progressBar_Bootloader")),
                         controls[QStringLiteral("timer_com")]},
      requests, state, gbButton_Bootloader, dialogs, [] { return QString(); }};
};

// A download session of the controller's own (the update's activation and clear start it anew).
void startDownloadSession(Tool& tool) {
  for (const char* command : {"?BC00000001", "?BC00000002"}) tool.requests.BL_Query(0, 11, command);
}

// The first `count` payloads sent straight through the request layer, each after the answer to
// the one before: the seconds they take on their own, or a negative number on failure.
double requestLayerSeconds(Tool& tool, const std::vector<std::string>& payloads, std::size_t count) {
  double seconds = 0;
  for (std::size_t i = 0; i < std::min(count, payloads.size()); ++i) {
    const auto t0 = Clock::now();
    if (tool.requests.BL_Query(0, static_cast<std::uint32_t>(payloads[i].size()), payloads[i].data())) return -1;
    seconds += secondsSince(t0);
  }
  return seconds;
}

struct DownloadFigures {
  double downloadSeconds = 0;  // from "Downloading hex file..." to "Verify downloaded application..."
  std::uint64_t downloadBytes = 0;
  // Each cycle that downloaded from start to end: its time over the wire time of its bytes, and
  // the floor's time for its payloads over its own time (with a floor between the cycles).
  std::vector<double> cycleTimesFloor, cycleFloorSharePct;
  bool succeeded = false;
};

// One update of `path`, its cycles of ten steps back to back. `floorBetweenCycles` runs after
// each cycle that sent payloads, outside the time of the download: it gets the count of payloads
// sent so far and returns the seconds it took.
DownloadFigures update(Tool& tool, const QString& path, const WireRecord& wire,
                       const std::function<double(std::size_t)>& floorBetweenCycles = {}) {
  DownloadFigures figures;
  Control& status = tool.control("label_BootloaderStatus");
  Clock::time_point started;
  std::uint64_t bytesAtStart = 0;
  bool downloading = false;
  double pausedSeconds = 0;
  const auto watch = QObject::connect(&status, &Control::changed, [&] {
    if (status.text() == QLatin1String("Downloading hex file...")) {
      started = Clock::now();
      bytesAtStart = wire.bytes;
      downloading = true;
    } else if (status.text() == QLatin1String("Verify downloaded application...")) {
      figures.downloadSeconds = secondsSince(started) - pausedSeconds;
      figures.downloadBytes = wire.bytes - bytesAtStart;
      downloading = false;
    }
  });
  tool.control("textBox_BootloaderPath").setText(path);
  tool.gbButton_Bootloader = true;
  while (tool.gbButton_Bootloader && (tool.state.gbServiceComOK || tool.state.gbBootloaderComOK)) {
    const bool downloadCycle = downloading;
    const std::uint64_t bytesBefore = wire.bytes;
    const std::uint64_t payloadsBefore = wire.payloadRequests;
    const auto cycleStart = Clock::now();
    tool.sequence.BootloaderRun();
    const double cycleSeconds = secondsSince(cycleStart);
    const bool wholeCycle = downloadCycle && downloading && wire.bytes > bytesBefore;
    if (wholeCycle) figures.cycleTimesFloor.push_back(cycleSeconds / wireSeconds(wire.bytes - bytesBefore));
    if (floorBetweenCycles && wire.payloadRequests > payloadsBefore) {
      const auto pauseStart = Clock::now();
      const double floorSeconds = floorBetweenCycles(wire.payloadRequests);
      if (downloading) pausedSeconds += secondsSince(pauseStart);
      if (wholeCycle) figures.cycleFloorSharePct.push_back(100.0 * floorSeconds / cycleSeconds);
    }
  }
  QObject::disconnect(watch);
  figures.succeeded = tool.sequence.BootloaderSeSoTcpStatus() == BootloaderSeSoTcpStatuses::Successful;
  return figures;
}

// Why an update failed, as the window shows it.
std::string updateFailure(Tool& tool) {
  const auto& messages = tool.dialogs.messages();
  return "the update failed: " + (messages.empty() ? tool.control("label_BootloaderStatus").text() : messages.back().text)
                                     .toStdString();
}

void BM_PtyDownloadAgainstWireFloor(benchmark::State& state) {
  const QString& path = megabyteHexFile();
  if (path.isEmpty()) return state.SkipWithError("objcopy made no hex file");
  const std::vector<std::string> payloads = payloadsOf(path);
  // The request layer's own pace on this line, from a sample of the payloads.
  constexpr std::size_t kSample = 400;
  std::vector<double> downloadS, capacityPct, requestLayerS, sampleCapacityPct, cycleTimesFloor;
  std::map<BareWait, std::vector<double>> bareSampleCapacityPct;
  double floor = 0;
  for (auto _ : state) {
    auto sim = std::make_unique<PtySim>();
    if (!sim->ok) return state.SkipWithError("no pseudo-terminal");
    auto tool = std::make_unique<Tool>(0, sim->emptySysfs.path().toStdString());
    if (!tool->connect("USB", "")) return state.SkipWithError("not connected");
    sim->wire.recording = true;
    startDownloadSession(*tool);
    const std::uint64_t sampleStart = sim->wire.bytes;
    const double sample = requestLayerSeconds(*tool, payloads, kSample);
    sim->wire.recording = false;
    if (sample < 0) return state.SkipWithError("request failed");
    sampleCapacityPct.push_back(100.0 * wireSeconds(sim->wire.bytes - sampleStart) / sample);
    requestLayerS.push_back(sample * static_cast<double>(payloads.size()) / static_cast<double>(kSample));

    // The sample again from a bare client, asleep and awake: what this machine's pseudo-terminal
    // and the simulated controller's wire time allow without the tool. Then the tool connects
    // anew for the update.
    tool.reset();
    for (BareWait wait : kBareWaits) {
      const double bare = bareReplayCapacity(*sim, wait);
      if (bare < 0) return state.SkipWithError("the bare client had no answer");
      bareSampleCapacityPct[wait].push_back(100.0 * bare);
    }
    tool = std::make_unique<Tool>(0, sim->emptySysfs.path().toStdString());
    if (!tool->connect("USB", "")) return state.SkipWithError("not connected again");
    const DownloadFigures figures = update(*tool, path, sim->wire);
    if (!figures.succeeded) return state.SkipWithError(updateFailure(*tool).c_str());
    state.SetIterationTime(figures.downloadSeconds);
    floor = wireSeconds(figures.downloadBytes);
    downloadS.push_back(figures.downloadSeconds);
    capacityPct.push_back(100.0 * floor / figures.downloadSeconds);
    cycleTimesFloor.insert(cycleTimesFloor.end(), figures.cycleTimesFloor.begin(), figures.cycleTimesFloor.end());
  }
  vkc::bench::reportSpread(state, "download_s", downloadS);
  state.counters["wire_floor_s"] = floor;
  vkc::bench::reportShareSpread(state, "capacity_pct", capacityPct);
  const double slowCapacity = vkc::bench::percentile(capacityPct, 0.01);
  vkc::bench::reportSpread(state, "cycle_times_floor", cycleTimesFloor);
  vkc::bench::reportSpread(state, "request_layer_s", requestLayerS);
  state.counters["of_request_layer_pct_median"] =
      100.0 * vkc::bench::percentile(requestLayerS, 0.5) / vkc::bench::percentile(downloadS, 0.5);
  vkc::bench::reportShareSpread(state, "sample_capacity_pct", sampleCapacityPct);
  for (const auto& [wait, capacity] : bareSampleCapacityPct) {
    vkc::bench::reportShareSpread(state, std::string(nameOf(wait)) + "_sample_capacity_pct", capacity);
  }
  state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
  const bool held = vkc::bench::percentile(capacityPct, 0.5) >= kPtyCapacityGoalPct && slowCapacity >= kPtyCapacityGoalPct;
  state.SetLabel("back-to-back steps; goal capacity_pct_median and _p01 >= 95 %: " + verdict(held));
}
BENCHMARK(BM_PtyDownloadAgainstWireFloor)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

// The floor over TCP is the request layer's own round trips of the same payloads to a second
// simulated controller, sent between the tool's cycles: the payloads of each cycle once more,
// straight through a request layer, so that each pair of tool cycle and floor meets the same
// load of the machine (a floor timed in a pass of its own met another load, and the share
// swung from 66 to 117 %).
void BM_TcpDownloadAgainstRoundTrips(benchmark::State& state) {
  const QString& path = megabyteHexFile();
  if (path.isEmpty()) return state.SkipWithError("objcopy made no hex file");
  const std::vector<std::string> payloads = payloadsOf(path);
  std::vector<double> downloadS, roundTripUs, ofRoundTripsPct, pairSharePct;
  for (auto _ : state) {
    WireRecord wire, floorWire;
    sim::TcpServer server, floorServer;
    countWireBytes(server.controller(), wire);
    countWireBytes(floorServer.controller(), floorWire);
    if (!server.start(0) || !floorServer.start(0)) return state.SkipWithError("cannot listen");
    auto tool = std::make_unique<Tool>(server.port());
    auto floorTool = std::make_unique<Tool>(floorServer.port());
    if (!tool->connect("Ethernet", "127.0.0.1") || !floorTool->connect("Ethernet", "127.0.0.1")) {
      return state.SkipWithError("not connected");
    }
    startDownloadSession(*floorTool);
    std::size_t floorSent = 0;
    double floorSeconds = 0;
    bool floorFailed = false;
    const DownloadFigures figures = update(*tool, path, wire, [&](std::size_t sent) {
      const std::size_t until = std::min(sent, payloads.size());
      const std::vector<std::string> chunk(payloads.begin() + static_cast<std::ptrdiff_t>(floorSent),
                                           payloads.begin() + static_cast<std::ptrdiff_t>(until));
      const double seconds = requestLayerSeconds(*floorTool, chunk, chunk.size());
      floorFailed = floorFailed || seconds < 0;
      floorSeconds += seconds;
      floorSent = until;
      return seconds;
    });
    if (!figures.succeeded) return state.SkipWithError(updateFailure(*tool).c_str());
    if (floorFailed || floorSent != payloads.size()) return state.SkipWithError("the floor's requests failed");
    state.SetIterationTime(figures.downloadSeconds);
    downloadS.push_back(figures.downloadSeconds);
    roundTripUs.push_back(floorSeconds / static_cast<double>(payloads.size()) * 1e6);
    ofRoundTripsPct.push_back(100.0 * floorSeconds / figures.downloadSeconds);
    pairSharePct.insert(pairSharePct.end(), figures.cycleFloorSharePct.begin(), figures.cycleFloorSharePct.end());
  }
  vkc::bench::reportSpread(state, "download_s", downloadS);
  state.counters["payloads"] = static_cast<double>(payloads.size());
  vkc::bench::reportSpread(state, "round_trip_us", roundTripUs);
  vkc::bench::reportShareSpread(state, "of_round_trips_pct", ofRoundTripsPct);
  // The same share cycle by cycle: how far single pairs scatter.
  vkc::bench::reportSpread(state, "cycle_pair_pct", pairSharePct);
  vkc::bench::reportShareSpread(state, "cycle_pair_pct", pairSharePct);
  const double slowShare = vkc::bench::percentile(ofRoundTripsPct, 0.01);
  const bool held = vkc::bench::percentile(ofRoundTripsPct, 0.5) >= kTcpCapacityGoalPct && slowShare >= kTcpCapacityGoalPct;
  state.SetLabel("back-to-back steps; goal of_round_trips_pct_median and _p01 >= 90 %: " + verdict(held));
}
BENCHMARK(BM_TcpDownloadAgainstRoundTrips)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

// What the update itself adds per payload: reading the file and building its payloads.
void BM_BuildPayloadsOfTheFile(benchmark::State& state) {
  const QString& path = megabyteHexFile();
  if (path.isEmpty()) return state.SkipWithError("objcopy made no hex file");
  std::size_t count = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    count += payloadsOf(path).size();
    seconds += secondsSince(start);
  }
  state.counters["us_per_payload"] = seconds / static_cast<double>(count) * 1e6;
}
BENCHMARK(BM_BuildPayloadsOfTheFile)->Unit(benchmark::kMillisecond);

// How late a thread wakes from sleeps of 1 ms on this machine (the default timer slack of 50 us
// included): what a quiet machine adds to every wait, and how often it adds a great deal more.
void BM_SleepWakeUpLateness(benchmark::State& state) {
  constexpr auto kSleep = std::chrono::milliseconds(1);
  std::vector<double> lateUs;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::this_thread::sleep_for(kSleep);
    lateUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start - kSleep).count());
  }
  vkc::bench::reportSpread(state, "late_us", lateUs);
  const auto over = std::count_if(lateUs.begin(), lateUs.end(), [](double us) { return us > 500.0; });
  state.counters["over_500us_pct"] = 100.0 * static_cast<double>(over) / static_cast<double>(lateUs.size());
  state.counters["max_late_us"] = *std::max_element(lateUs.begin(), lateUs.end());
}
BENCHMARK(BM_SleepWakeUpLateness)->Iterations(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PtyReadLimitsAndReadAllAgainstWireFloor(benchmark::State& state) {
  auto sim = std::make_unique<PtySim>();
  if (!sim->ok) return state.SkipWithError("no pseudo-terminal");
  auto tool = std::make_unique<Tool>(0, sim->emptySysfs.path().toStdString());
  if (!tool->connect("USB", "")) return state.SkipWithError("not connected");
  // One pass first, its requests kept for the bare client below.
  sim->wire.recording = true;
  tool->engine.PAR_Config(ParConfigMode::ReadLimits);
  tool->engine.PAR_Config(ParConfigMode::ReadAll);
  sim->wire.recording = false;
  const std::vector<std::string>& frames = sim->wire.requests;
  std::vector<double> readMs, timesFloor;
  double floor = 0;
  for (auto _ : state) {
    const std::uint64_t before = sim->wire.bytes;
    const auto start = Clock::now();
    tool->engine.PAR_Config(ParConfigMode::ReadLimits);
    tool->engine.PAR_Config(ParConfigMode::ReadAll);
    const double took = secondsSince(start);
    if (!tool->state.gbServiceComOK) return state.SkipWithError("the connection was lost");
    state.SetIterationTime(took);
    floor = wireSeconds(sim->wire.bytes - before);
    readMs.push_back(1000.0 * took);
    timesFloor.push_back(took / floor);
  }
  vkc::bench::reportSpread(state, "read_ms", readMs);
  state.counters["wire_floor_ms"] = 1000.0 * floor;
  vkc::bench::reportSpread(state, "times_floor", timesFloor);

  // The same requests from a bare client on the same line, asleep and awake, as often: what this
  // machine's pseudo-terminal and the simulated controller's wire time cost without the tool.
  tool.reset();
  const int fd = ::open(sim->path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return state.SkipWithError("cannot open the pseudo-terminal for the bare client");
  std::map<BareWait, std::vector<double>> bareTimesFloor;
  for (std::size_t i = 0; i < readMs.size(); ++i) {
    for (BareWait wait : kBareWaits) {
      const std::uint64_t before = sim->wire.bytes;
      const double took = bareReplaySeconds(fd, frames, wait);
      if (took < 0) {
        ::close(fd);
        return state.SkipWithError("the bare client had no answer");
      }
      bareTimesFloor[wait].push_back(took / wireSeconds(sim->wire.bytes - before));
    }
  }
  ::close(fd);
  for (const auto& [wait, ratios] : bareTimesFloor) {
    vkc::bench::reportSpread(state, std::string(nameOf(wait)) + "_times_floor", ratios);
  }
  state.counters["tool_over_bare_asleep_median"] = vkc::bench::percentile(timesFloor, 0.5) /
                                                   vkc::bench::percentile(bareTimesFloor[BareWait::Asleep], 0.5);
  state.counters["requests"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_PtyReadLimitsAndReadAllAgainstWireFloor)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vkc::test
