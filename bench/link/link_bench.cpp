// The device link against the simulated controller: time from selecting the link to
// "Connected" (TCP and pseudo-terminal), and the request round trip through the request layer
// next to the bare round trip of a plain client in the same run, each as median and p99 of the
// run. On the pseudo-terminal the simulated controller holds every answer back by its wire time
// (10 bits a byte at the line's speed, 1 Mbaud after the speed change), as a real one on a
// serial line does, so the request layer's waits are measured as they are against hardware;
// both also run alternately on one connection, so that the ratio of the two is taken under the
// same load of the machine. Each benchmark's label names the goal it checks.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_link.h"
#include "bench/support/spread.h"
#include "link/connection_manager.h"
#include "link/serial_port_ftdi.h"
#include "sim/serial_link.h"
#include "sim/tcp_server.h"

namespace {

using namespace vkc;
using Clock = std::chrono::steady_clock;

// The link parts as the window wires them, timed from the link's selection to "Connected".
struct Tool : vkc::bench::BenchLink {
  using BenchLink::BenchLink;
  // Milliseconds to "Connected".
  double msToConnected() {
    const auto start = Clock::now();
    runUntilConnected(1000);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
};

// `<name>_median` and `<name>_p99` of the run.
void report(benchmark::State& state, std::vector<double>& values, const char* name) {
  vkc::bench::reportSpread(state, name, values);
}

// The wire time of one "?VI" and its answer at 1 Mbaud: 10 bits a byte, the simulated
// controller's own measure (a request frame of 15 bytes, an answer of 20).
constexpr double kVersionQueryWireUs = 10.0 * (15 + 20);

std::string versionQuery() {
  return std::string(BuildRequestFrame('%', 0, 3, "?VI", 0x1234)->bytes.data(), 15);
}

// Connects the tool on the link it has selected, then times one "?VI" request an iteration.
void timeRequestLayer(benchmark::State& state, Tool& tool) {
  tool.msToConnected();
  if (!tool.state.gbServiceComOK) return state.SkipWithError("not connected");
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (tool.requests.Service_Query(0, 3, "?VI")) return state.SkipWithError("request failed");
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  report(state, us, "us");
}

// ---- TCP ----

void BM_TcpTimeToConnected(benchmark::State& state) {
  sim::TcpServer server;
  if (!server.start(0)) return state.SkipWithError("cannot listen");
  std::vector<double> ms;
  for (auto _ : state) {
    auto tool = std::make_unique<Tool>(server.port());
    tool->select("Ethernet", "127.0.0.1");
    ms.push_back(tool->msToConnected());
  }
  report(state, ms, "ms");
}
BENCHMARK(BM_TcpTimeToConnected)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TcpBareRoundTrip(benchmark::State& state) {
  sim::TcpServer server;
  if (!server.start(0)) return state.SkipWithError("cannot listen");
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server.port());
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return state.SkipWithError("connect");
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const std::string frame = versionQuery();
  std::vector<double> us;
  char buffer[1024];
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ::send(fd, frame.data(), frame.size(), 0);
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0 || buffer[n - 1] == '\r') break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  ::close(fd);
  report(state, us, "us");
}
BENCHMARK(BM_TcpBareRoundTrip)->MinTime(1.0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TcpRequestLayerRoundTrip(benchmark::State& state) {
  sim::TcpServer server;
  if (!server.start(0)) return state.SkipWithError("cannot listen");
  auto tool = std::make_unique<Tool>(server.port());
  tool->select("Ethernet", "127.0.0.1");
  timeRequestLayer(state, *tool);
}
BENCHMARK(BM_TcpRequestLayerRoundTrip)->MinTime(1.0)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- pseudo-terminal ----

struct PtySim {
  // `initialSpeed`: the controller's line speed before any speed change (a bare client sends
  // none, so it starts the controller at the speed the tool switches to).
  explicit PtySim(std::uint32_t initialSpeed = 57600) {
    path = dir.path().toStdString() + "/vkc-sim-pty";
    server.withController([initialSpeed](sim::Controller& controller) {
      controller.setWireTime(true);
      controller.setInitialSpeed(initialSpeed);
    });
    ok = server.startPty(path);
    ::setenv(kExtraSerialPortsVariable, path.c_str(), 1);
  }
  ~PtySim() { ::unsetenv(kExtraSerialPortsVariable); }
  QTemporaryDir dir;
  QTemporaryDir emptySysfs;
  std::string path;
  sim::SerialServer server;
  bool ok = false;
};

void BM_PtyTimeToConnected(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    auto sim = std::make_unique<PtySim>();
    if (!sim->ok) return state.SkipWithError("no pty");
    auto tool = std::make_unique<Tool>(0, sim->emptySysfs.path().toStdString());
    tool->state.SeSoTCP_NoUSBDelay = state.range(0) != 0;
    tool->select("USB", "");
    ms.push_back(tool->msToConnected());
  }
  report(state, ms, "ms");
  state.SetLabel(state.range(0) ? "/NoUSBDelay, wire time; goal: ms_p99 <= wire time + 500 (bench/app/startup.py)"
                                : "normal waits, wire time; goal: ms_p99 <= wire time + 500 (bench/app/startup.py)");
}
BENCHMARK(BM_PtyTimeToConnected)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PtyBareRoundTrip(benchmark::State& state) {
  auto owned = std::make_unique<PtySim>(1000000);
  PtySim& sim = *owned;
  if (!sim.ok) return state.SkipWithError("no pty");
  // A bare client on the same port: writes and polls reads without the request layer's pauses.
  SerialPortFtdi raw;
  std::uint32_t count = 0;
  raw.FT_CreateDeviceInfoList(&count);
  FT_HANDLE handle = kNoFtHandle;
  if (raw.FT_Open(0, &handle) != FT_OK) return state.SkipWithError("cannot open the pty");
  const std::string frame = versionQuery();
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::uint32_t written = 0;
    raw.FT_Write(handle, frame.data(), static_cast<std::uint32_t>(frame.size()), &written);
    char buffer[256];
    for (;;) {
      // Asleep in poll() until bytes come: a reader that spins would take the processor from the
      // controller that holds its answer back by the wire time.
      raw.waitForReceivedBytes(handle, std::chrono::milliseconds(1));
      std::uint32_t n = 0;
      raw.FT_Read(handle, buffer, sizeof buffer, &n);
      if (n > 0 && buffer[n - 1] == '\r') break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  report(state, us, "us");
}
BENCHMARK(BM_PtyBareRoundTrip)->MinTime(1.0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PtyRequestLayerRoundTrip(benchmark::State& state) {
  auto owned = std::make_unique<PtySim>();
  PtySim& sim = *owned;
  if (!sim.ok) return state.SkipWithError("no pty");
  auto tool = std::make_unique<Tool>(0, sim.emptySysfs.path().toStdString());
  tool->state.SeSoTCP_NoUSBDelay = true;
  tool->select("USB", "");
  timeRequestLayer(state, *tool);
}
BENCHMARK(BM_PtyRequestLayerRoundTrip)->MinTime(1.0)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One "?VI" as a bare client makes it on the tool's own USB link: write the frame, then read,
// asleep in poll() between reads, until the answer is complete. Microseconds, or a negative number when no
// answer came within a second.
double bareRoundTripUs(UsbLink& usb, const RequestFrame& frame) {
  ReceivedMessageStore store;
  FrameReceiver receiver(store);
  const auto t0 = Clock::now();
  usb.sendFrame(frame);
  while (!store.USB_FrameReceived) {
    usb.waitForBytes(std::chrono::milliseconds(1));
    usb.receiveFrame(receiver);
    if (Clock::now() - t0 > std::chrono::seconds(1)) return -1;
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// Each iteration: one bare round trip, then one request through the request layer, on the
// same connection; the ratio of each pair, its median and 99th percentile.
void BM_PtyRequestLayerAgainstBareRoundTrip(benchmark::State& state) {
  auto owned = std::make_unique<PtySim>();
  PtySim& sim = *owned;
  if (!sim.ok) return state.SkipWithError("no pty");
  auto tool = std::make_unique<Tool>(0, sim.emptySysfs.path().toStdString());
  tool->state.SeSoTCP_NoUSBDelay = true;
  tool->select("USB", "");
  tool->msToConnected();
  if (!tool->state.gbServiceComOK) return state.SkipWithError("not connected");
  const RequestFrame frame = *BuildRequestFrame('%', 0, 3, "?VI", 0x1234);
  std::vector<double> bare, layer, ratio;
  for (auto _ : state) {
    const double bareUs = bareRoundTripUs(tool->usb, frame);
    if (bareUs < 0) return state.SkipWithError("no bare answer");
    const auto t0 = Clock::now();
    if (tool->requests.Service_Query(0, 3, "?VI")) return state.SkipWithError("request failed");
    const double layerUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    bare.push_back(bareUs);
    layer.push_back(layerUs);
    ratio.push_back(layerUs / bareUs);
  }
  vkc::bench::reportSpread(state, "bare_us", bare);
  vkc::bench::reportSpread(state, "request_us", layer);
  vkc::bench::reportSpread(state, "times_bare", ratio);
  // The ratio of the medians: the pairs' own ratios spread with every scheduling hiccup of either.
  state.counters["median_times_bare"] = vkc::bench::percentile(layer, 0.5) / vkc::bench::percentile(bare, 0.5);
  state.counters["wire_us"] = kVersionQueryWireUs;
  state.counters["median_times_wire"] = vkc::bench::percentile(layer, 0.5) / kVersionQueryWireUs;
  const bool held = state.counters["median_times_bare"] <= 1.10;
  state.SetLabel(std::string("wire time; goal: median_times_bare <= 1.10 (a bare client's pace): ") +
                 (held ? "held" : "MISSED"));
}
BENCHMARK(BM_PtyRequestLayerAgainstBareRoundTrip)->MinTime(2.0)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
