// The firmware download of a 1 MB Intel HEX file against the simulated controller:
// - over the pseudo-terminal at 1 Mbaud with wire time, against the wire floor (every byte of
//   every request and answer at 10 bits a byte, 1,000,000 bits a second);
// - over TCP, against the payload count times the request layer's round trip of a download
//   payload measured in the same run.
// Each runs as the window does (ten steps a cycle, then the pause the communication timer
// asks for) and as back-to-back steps, which is what the update itself costs. The figures are
// the best of the runs: other work on the machine only ever makes a run slower. Over the
// pseudo-terminal each cycle of the download is also set against the wire time of its own
// bytes (median and 99th percentile of that ratio).
// And what a user with an adapter waits for after connecting: ReadLimits plus ReadAll over the
// pseudo-terminal at 1 Mbaud with wire time, against its wire floor (median and 99th
// percentile of the ratio over the runs).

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
#include "firmware/bootloader_sequence.h"
#include "link/connection_manager.h"
#include "link/serial_port_ftdi.h"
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

// Counts every byte of every request and answer the simulated controller handles.
void countWireBytes(sim::Controller& controller, std::atomic<std::uint64_t>& bytes) {
  controller.setLogger([&bytes](char kind, std::string_view text) {
    if (kind == '<' || kind == '>') bytes += text.size();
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

// The first `count` payloads sent straight through the request layer, each after the answer to
// the one before, in a session of the controller's own (the update's activation and clear
// start it anew): the seconds they take on their own, or a negative number on failure.
double requestLayerSeconds(Tool& tool, const std::vector<std::string>& payloads, std::size_t count) {
  for (const char* command : {"?BC00000001", "?BC00000002"}) tool.requests.BL_Query(0, 11, command);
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

struct PtySim {
  PtySim() {
    path = dir.path().toStdString() + "/vkc-sim-pty";
    server.controller().setWireTime(true);
    countWireBytes(server.controller(), bytes);
    ok = server.startPty(path);
    ::setenv(kExtraSerialPortsVariable, path.c_str(), 1);
  }
  ~PtySim() { ::unsetenv(kExtraSerialPortsVariable); }
  QTemporaryDir dir;
  QTemporaryDir emptySysfs;
  std::string path;
  std::atomic<std::uint64_t> bytes{0};
  sim::SerialServer server;
  bool ok = false;
};

void BM_PtyDownloadAgainstWireFloor(benchmark::State& state) {
  const bool cycleGap = state.range(0) != 0;
  const QString& path = megabyteHexFile();
  if (path.isEmpty()) return state.SkipWithError("objcopy made no hex file");
  const std::vector<std::string> payloads = payloadsOf(path);
  // The request layer's own pace on this line, from a sample of the payloads.
  constexpr std::size_t kSample = 400;
  double best = 1e9;
  double floor = 0;
  double bestSample = 1e9;
  std::vector<double> cycleTimesFloor;
  for (auto _ : state) {
    auto sim = std::make_unique<PtySim>();
    if (!sim->ok) return state.SkipWithError("no pseudo-terminal");
    auto tool = std::make_unique<Tool>(0, sim->emptySysfs.path().toStdString());
    if (!tool->connect("USB", "")) return state.SkipWithError("not connected");
    const double sample = requestLayerSeconds(*tool, payloads, kSample);
    if (sample < 0) return state.SkipWithError("request failed");
    bestSample = std::min(bestSample, sample);
    const DownloadFigures figures = update(*tool, path, sim->bytes, cycleGap);
    if (!figures.succeeded) return state.SkipWithError(updateFailure(*tool).c_str());
    state.SetIterationTime(figures.downloadSeconds);
    best = std::min(best, figures.downloadSeconds);
    floor = wireSeconds(figures.downloadBytes);
    cycleTimesFloor.insert(cycleTimesFloor.end(), figures.cycleTimesFloor.begin(), figures.cycleTimesFloor.end());
  }
  state.counters["download_s"] = best;
  state.counters["wire_floor_s"] = floor;
  state.counters["capacity_pct"] = 100.0 * floor / best;
  vkc::bench::reportSpread(state, "cycle_times_floor", cycleTimesFloor);
  const double requestLayer = bestSample * static_cast<double>(payloads.size()) / static_cast<double>(kSample);
  state.counters["request_layer_s"] = requestLayer;
  state.counters["of_request_layer_pct"] = 100.0 * requestLayer / best;
  state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
  state.SetLabel(cycleGap ? "cycles with the timer pause" : "back-to-back steps");
}
BENCHMARK(BM_PtyDownloadAgainstWireFloor)->Arg(1)->Arg(0)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

void BM_TcpDownloadAgainstRoundTrips(benchmark::State& state) {
  const bool cycleGap = state.range(0) != 0;
  const QString& path = megabyteHexFile();
  if (path.isEmpty()) return state.SkipWithError("objcopy made no hex file");
  const std::vector<std::string> payloads = payloadsOf(path);
  double bestDownload = 1e9;
  double bestRoundTrips = 1e9;
  for (auto _ : state) {
    std::atomic<std::uint64_t> bytes{0};
    sim::TcpServer server;
    countWireBytes(server.controller(), bytes);
    if (!server.start(0)) return state.SkipWithError("cannot listen");
    auto tool = std::make_unique<Tool>(server.port());
    if (!tool->connect("Ethernet", "127.0.0.1")) return state.SkipWithError("not connected");

    // The same download sent straight through the request layer.
    const double roundTrips = requestLayerSeconds(*tool, payloads, payloads.size());
    if (roundTrips < 0) return state.SkipWithError("request failed");

    const DownloadFigures figures = update(*tool, path, bytes, cycleGap);
    if (!figures.succeeded) return state.SkipWithError(updateFailure(*tool).c_str());
    state.SetIterationTime(figures.downloadSeconds);
    bestDownload = std::min(bestDownload, figures.downloadSeconds);
    bestRoundTrips = std::min(bestRoundTrips, roundTrips);
  }
  state.counters["download_s"] = bestDownload;
  state.counters["payloads"] = static_cast<double>(payloads.size());
  state.counters["round_trip_us"] = bestRoundTrips / static_cast<double>(payloads.size()) * 1e6;
  state.counters["of_round_trips_pct"] = 100.0 * bestRoundTrips / bestDownload;
  state.SetLabel(cycleGap ? "cycles with the timer pause" : "back-to-back steps");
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

void BM_PtyReadLimitsAndReadAllAgainstWireFloor(benchmark::State& state) {
  auto sim = std::make_unique<PtySim>();
  if (!sim->ok) return state.SkipWithError("no pseudo-terminal");
  auto tool = std::make_unique<Tool>(0, sim->emptySysfs.path().toStdString());
  if (!tool->connect("USB", "")) return state.SkipWithError("not connected");
  std::vector<double> readMs, timesFloor;
  double floor = 0;
  for (auto _ : state) {
    const std::uint64_t before = sim->bytes;
    const auto start = Clock::now();
    tool->engine.PAR_Config(ParConfigMode::ReadLimits);
    tool->engine.PAR_Config(ParConfigMode::ReadAll);
    const double took = secondsSince(start);
    if (!tool->state.gbServiceComOK) return state.SkipWithError("the connection was lost");
    state.SetIterationTime(took);
    floor = wireSeconds(sim->bytes - before);
    readMs.push_back(1000.0 * took);
    timesFloor.push_back(took / floor);
  }
  vkc::bench::reportSpread(state, "read_ms", readMs);
  state.counters["wire_floor_ms"] = 1000.0 * floor;
  vkc::bench::reportSpread(state, "times_floor", timesFloor);
}
BENCHMARK(BM_PtyReadLimitsAndReadAllAgainstWireFloor)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vkc::test
