// The firmware download of a 1 MB Intel HEX file against the simulated controller:
// - over the pseudo-terminal at 1 Mbaud with wire time, against the wire floor (every byte of
//   every request and answer at 10 bits a byte, 1,000,000 bits a second);
// - over TCP, against the payload count times the request layer's round trip of a download
//   payload measured in the same run.
// Each runs as the window does (ten steps a cycle, then the pause the communication timer
// asks for) and as back-to-back steps, which is what the update itself costs. The figures are
// the median and the 99th percentile of every run (a best of the runs would hide the slow ones
// a user meets as well). Over the pseudo-terminal each cycle of the download is also set
// against the wire time of its own bytes (median and 99th percentile of that ratio). Each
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
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_link.h"
#include "bench/support/spread.h"
#include "firmware/bootloader_sequence.h"
#include "link/connection_manager.h"
#include "link/serial_port_ftdi.h"
#include "link/serial_termios.h"
#include "sim/serial_link.h"
#include "sim/tcp_server.h"
#include "tests/firmware/hex_files.h"
#include "tests/params/engine_fixture.h"

namespace vkc::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBitsPerByte = 10.0;
constexpr double kLineSpeed = 1000000.0;
// objcopy writes 16 bytes a line: this much binary makes about 1 MB of Intel HEX.
constexpr int kBinaryBytes = 372 * 1024;
// Where the controller's firmware lives: a file this large needs linear address records.
constexpr unsigned kFlashAddress = 0x08000000;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
double wireSeconds(std::uint64_t bytes) { return static_cast<double>(bytes) * kBitsPerByte / kLineSpeed; }

// The file, made once for every benchmark.
const QString& megabyteHexFile() {
  static QTemporaryDir dir;
  static const QString path = makeHexFile(dir.filePath(QStringLiteral("firmware.hex")), kBinaryBytes, 7, kFlashAddress);
  return path;
}

// The download payloads the file makes.
std::vector<std::string> payloadsOf(const QString& path) {
  std::vector<std::string> payloads;
  FirmwareSource source;
  if (!source.fopen(path)) return payloads;
  HexPayloadBuilder builder;
  while (!builder.atEnd(source)) {
    const DownloadPayload payload = builder.next(source);
    if (payload.sendable()) payloads.push_back(payload.text);
  }
  return payloads;
}

// Counts every byte of every request and answer the simulated controller handles and, while
// `recording` is set, keeps the requests in `requests`.
struct WireRecord {
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<bool> recording{false};
  std::vector<std::string> requests;
};
void countWireBytes(sim::Controller& controller, WireRecord& record) {
  controller.setLogger([&record](char kind, std::string_view text) {
    if (kind == '<' || kind == '>') record.bytes += text.size();
    if (kind == '<' && record.recording) record.requests.emplace_back(text);
  });
  // The clear is no part of the download.
  controller.device().bootloader().settings().clearTime = std::chrono::milliseconds(0);
}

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
  // Each cycle that downloaded from start to end: its time over the wire time of its bytes.
  std::vector<double> cycleTimesFloor;
  bool succeeded = false;
};

// One update of `path`. With `cycleGap` each cycle of ten steps is followed by the pause of the
// communication timer, as in the window.
DownloadFigures update(Tool& tool, const QString& path, const std::atomic<std::uint64_t>& bytes, bool cycleGap) {
  DownloadFigures figures;
  Control& status = tool.control("label_BootloaderStatus");
  Clock::time_point started;
  std::uint64_t bytesAtStart = 0;
  bool downloading = false;
  const auto watch = QObject::connect(&status, &Control::changed, [&] {
    if (status.text() == QLatin1String("Downloading hex file...")) {
      started = Clock::now();
      bytesAtStart = bytes;
      downloading = true;
    } else if (status.text() == QLatin1String("Verify downloaded application...")) {
      figures.downloadSeconds = secondsSince(started);
      figures.downloadBytes = bytes - bytesAtStart;
      downloading = false;
    }
  });
  tool.control("textBox_BootloaderPath").setText(path);
  tool.gbButton_Bootloader = true;
  while (tool.gbButton_Bootloader && (tool.state.gbServiceComOK || tool.state.gbBootloaderComOK)) {
    const bool downloadCycle = downloading;
    const std::uint64_t bytesBefore = bytes;
    const auto cycleStart = Clock::now();
    tool.sequence.BootloaderRun();
    const double cycleSeconds = secondsSince(cycleStart);
    if (downloadCycle && downloading && bytes > bytesBefore) {
      figures.cycleTimesFloor.push_back(cycleSeconds / wireSeconds(bytes - bytesBefore));
    }
    if (cycleGap) std::this_thread::sleep_for(std::chrono::milliseconds(tool.control("timer_com").value()));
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

// How a bare client waits for an answer: asleep in poll() as a program that shares the machine
// does, or asking the line without pause, which keeps a core busy and never waits for the
// scheduler to wake it.
enum class BareWait { Asleep, Awake };
constexpr BareWait kBareWaits[] = {BareWait::Asleep, BareWait::Awake};
const char* nameOf(BareWait wait) { return wait == BareWait::Asleep ? "bare_asleep" : "bare_awake"; }

// Until the line has bytes: true, or false after a second without.
bool bareWaitForBytes(int fd, BareWait wait) {
  if (wait == BareWait::Asleep) {
    pollfd line{fd, POLLIN, 0};
    return ::poll(&line, 1, 1000) == 1 && (line.revents & POLLIN);
  }
  const auto until = Clock::now() + std::chrono::seconds(1);
  for (std::uint32_t waiting = 0; Clock::now() < until;) {
    if (!serial::inputQueueSize(fd, waiting)) return false;
    if (waiting > 0) return true;
  }
  return false;
}

// Sends `frames` one after the other as a bare client would: write a frame, then wait for its
// answer and read until it is complete. The seconds that takes, or a negative number when an
// answer does not come within a second.
double bareReplaySeconds(int fd, const std::vector<std::string>& frames, BareWait wait) {
  const auto start = Clock::now();
  char buffer[4096];
  for (const std::string& frame : frames) {
    if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return -1;
    for (bool complete = false; !complete;) {
      if (!bareWaitForBytes(fd, wait)) return -1;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      complete = n > 0 && buffer[n - 1] == '\r';
    }
  }
  return secondsSince(start);
}

struct PtySim {
  PtySim() {
    path = dir.path().toStdString() + "/vkc-sim-pty";
    server.controller().setWireTime(true);
    countWireBytes(server.controller(), wire);
    ok = server.startPty(path);
    ::setenv(kExtraSerialPortsVariable, path.c_str(), 1);
  }
  ~PtySim() { ::unsetenv(kExtraSerialPortsVariable); }
  QTemporaryDir dir;
  QTemporaryDir emptySysfs;
  std::string path;
  WireRecord wire;
  sim::SerialServer server;
  bool ok = false;
};

// The recorded session (its activation and clear, then the sample's payloads) sent again by a
// bare client: the wire time of the payloads' bytes over the time they took, or a negative
// number when an answer did not come.
double bareReplayCapacity(PtySim& sim, BareWait wait) {
  const std::vector<std::string>& frames = sim.wire.requests;
  if (frames.size() < 2) return -1;
  const int fd = ::open(sim.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  double capacity = -1;
  if (bareReplaySeconds(fd, {frames.begin(), frames.begin() + 2}, wait) >= 0) {
    const std::uint64_t before = sim.wire.bytes;
    const double seconds = bareReplaySeconds(fd, {frames.begin() + 2, frames.end()}, wait);
    if (seconds > 0) capacity = wireSeconds(sim.wire.bytes - before) / seconds;
  }
  ::close(fd);
  return capacity;
}

// The capacity goals: the share of the wire (pseudo-terminal) or of the request layer's own
// round trips (TCP) that the download reaches in its slow runs (`_p01`, the low end of a share)
// as well as in the typical one.
constexpr double kPtyCapacityGoalPct = 95.0;
constexpr double kTcpCapacityGoalPct = 90.0;

std::string verdict(bool held) { return held ? "held" : "MISSED"; }

void BM_PtyDownloadAgainstWireFloor(benchmark::State& state) {
  const bool cycleGap = state.range(0) != 0;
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
    const DownloadFigures figures = update(*tool, path, sim->wire.bytes, cycleGap);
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
  state.SetLabel(std::string(cycleGap ? "cycles with the timer pause" : "back-to-back steps") +
                 "; goal: capacity_pct_median and _p01 >= 95: " + verdict(held));
}
BENCHMARK(BM_PtyDownloadAgainstWireFloor)->Arg(1)->Arg(0)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

void BM_TcpDownloadAgainstRoundTrips(benchmark::State& state) {
  const bool cycleGap = state.range(0) != 0;
  const QString& path = megabyteHexFile();
  if (path.isEmpty()) return state.SkipWithError("objcopy made no hex file");
  const std::vector<std::string> payloads = payloadsOf(path);
  std::vector<double> downloadS, roundTripUs, ofRoundTripsPct;
  for (auto _ : state) {
    WireRecord wire;
    sim::TcpServer server;
    countWireBytes(server.controller(), wire);
    if (!server.start(0)) return state.SkipWithError("cannot listen");
    auto tool = std::make_unique<Tool>(server.port());
    if (!tool->connect("Ethernet", "127.0.0.1")) return state.SkipWithError("not connected");

    // The same download sent straight through the request layer.
    startDownloadSession(*tool);
    const double roundTrips = requestLayerSeconds(*tool, payloads, payloads.size());
    if (roundTrips < 0) return state.SkipWithError("request failed");

    const DownloadFigures figures = update(*tool, path, wire.bytes, cycleGap);
    if (!figures.succeeded) return state.SkipWithError(updateFailure(*tool).c_str());
    state.SetIterationTime(figures.downloadSeconds);
    downloadS.push_back(figures.downloadSeconds);
    roundTripUs.push_back(roundTrips / static_cast<double>(payloads.size()) * 1e6);
    ofRoundTripsPct.push_back(100.0 * roundTrips / figures.downloadSeconds);
  }
  vkc::bench::reportSpread(state, "download_s", downloadS);
  state.counters["payloads"] = static_cast<double>(payloads.size());
  vkc::bench::reportSpread(state, "round_trip_us", roundTripUs);
  vkc::bench::reportShareSpread(state, "of_round_trips_pct", ofRoundTripsPct);
  const double slowShare = vkc::bench::percentile(ofRoundTripsPct, 0.01);
  // On a link this fast the timer's pauses between cycles set the pace, not the steps: the goal
  // is the steps' own.
  if (cycleGap) return state.SetLabel("cycles with the timer pause; no goal (the timer's pauses set the pace)");
  const bool held = vkc::bench::percentile(ofRoundTripsPct, 0.5) >= kTcpCapacityGoalPct && slowShare >= kTcpCapacityGoalPct;
  state.SetLabel("back-to-back steps; goal: of_round_trips_pct_median and _p01 >= 90: " + verdict(held));
}
BENCHMARK(BM_TcpDownloadAgainstRoundTrips)->Arg(1)->Arg(0)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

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
