// (a) one cycle's local work of the parameter engine: the validation sweep over the whole
//     table with its linear limit lookups, and the live-value registration, without I/O;
// (b) reading all limits and values from vkc-sim over TCP, against a bare client that sends
//     the same request frames on a plain socket to a second simulated controller (median and
//     p99 of the run, the goal in the label);
// (c) the live-value refresh over TCP: one cycle's sweeps, and the rate with the default
//     100 ms communication timer.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/support/spread.h"
#include "link/ethernet_link.h"
#include "sim/tcp_server.h"
#include "tests/params/engine_fixture.h"

namespace vkc::test {
namespace {

constexpr double kDefaultTimerMs = 100.0;

// Fills every text box with an entry, so the validation parses and looks up limits per row.
void fillEntries(EngineFixture& f) {
  for (const BoundRow& row : f.engine.sweep().rows()) {
    if (row.input && row.row->kind != RowKind::Selection) row.input->setText(QStringLiteral("1"));
  }
}

void BM_CycleLocalWork(benchmark::State& state) {
  EngineFixture f;
  f.connect();
  fillEntries(f);
  // No I/O: the cyclic read registers its records and its request fails at once.
  f.link.FTDI_Connected = false;
  for (auto _ : state) {
    f.engine.PAR_Config(ParConfigMode::Validate);
    f.engine.PAR_Config(ParConfigMode::CyclicRead);
  }
  state.counters["limits_stored"] = f.engine.limits().LimitStoreCtr();
}
BENCHMARK(BM_CycleLocalWork)->Unit(benchmark::kMillisecond);

// A link that keeps the frames it sends, to replay the same bytes bare.
class RecordingLink : public FrameLink {
 public:
  explicit RecordingLink(FrameLink& inner) : inner_(inner) {}
  void sendFrame(const RequestFrame& frame) override {
    sent.emplace_back(frame.bytes.data(), frame.length);
    inner_.sendFrame(frame);
  }
  void receiveFrame(FrameReceiver& receiver) override { inner_.receiveFrame(receiver); }
  void close() override { inner_.close(); }
  std::vector<std::string> sent;

 private:
  FrameLink& inner_;
};

// The engine talking to vkc-sim's TCP server over a real socket.
struct TcpRig {
  // `wireTime`: the simulated controller holds every answer back by the time its request and
  // itself take on a serial line at 1 Mbaud (the speed after the speed change).
  explicit TcpRig(bool wireTime = false) {
    if (wireTime) {
      server.withController([](sim::Controller& controller) {
        controller.setWireTime(true);
        controller.setInitialSpeed(1000000);
      });
    }
    if (!server.start(0)) throw std::runtime_error("the simulated controller does not listen");
    ethernet = std::make_unique<EthernetLink>(link, sleeper, server.port());
    recorder = std::make_unique<RecordingLink>(*ethernet);
    ethernet->startConnect(QStringLiteral("127.0.0.1"));
    for (int i = 0; i < 2000 && !ethernet->isConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!ethernet->takeOver()) throw std::runtime_error("no TCP connection to the simulated controller");
    link.ConETH = true;
    link.FTDI_Connected = true;
    link.gbServiceComOK = true;
    link.ServiceSWAddress = server.withController([](sim::Controller& c) { return c.address(); });
    requests.CommSetTimeout(STimeout_Normal);
    requests.setEthernetLink(recorder.get());
  }

  sim::TcpServer server;
  ControlModel controls;
  LinkState link;
  DebugOutput debug{addWindowControls(controls)};
  ScriptedDialogs dialogs;
  ThreadSleeper sleeper;
  RequestLayer requests{link, sleeper, [this](const QString& line) { debug.DebugMsg(line); }};
  std::unique_ptr<EthernetLink> ethernet;
  std::unique_ptr<RecordingLink> recorder;
  bool flags[3] = {};
  ParameterEngine engine{controls, requests, debug, dialogs, sleeper, ClosingStepFlags{flags[0], flags[1], flags[2]}};
};

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the tool's read may add to each request over a bare client's.
constexpr double kAddedUsPerRequestGoal = 100.0;

// A client with none of the tool's parts: a blocking socket with TCP_NODELAY, each frame
// written whole and its answer read until the carriage return that ends it.
class BareTcpClient {
 public:
  explicit BareTcpClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("the bare client cannot connect");
    }
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~BareTcpClient() { ::close(fd_); }
  BareTcpClient(const BareTcpClient&) = delete;
  BareTcpClient& operator=(const BareTcpClient&) = delete;

  // Milliseconds for all `frames` one after the other, or a negative number when an answer
  // did not come whole.
  double replayMs(const std::vector<std::string>& frames) {
    const auto start = std::chrono::steady_clock::now();
    char buffer[4096];
    for (const std::string& frame : frames) {
      if (::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) return -1;
      for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return -1;
        if (buffer[n - 1] == '\r') break;
      }
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  int fd_ = -1;
};

// Each iteration: the tool's read of all limits and values, then the same request frames from
// the bare client to a second simulated controller, so that both are timed under the same load.
void BM_ConnectReadOverTcp(benchmark::State& state) {
  TcpRig rig;
  sim::TcpServer bareServer;
  if (!bareServer.start(0)) return state.SkipWithError("the bare client's simulated controller does not listen");
  BareTcpClient bare(bareServer.port());
  std::vector<double> sweepMs, bareMs, sweepPerBare, addedUs;
  std::size_t requests = 0;
  for (auto _ : state) {
    rig.recorder->sent.clear();
    const auto start = std::chrono::steady_clock::now();
    rig.engine.PAR_Config(ParConfigMode::ReadLimits);
    rig.engine.PAR_Config(ParConfigMode::ReadAll);
    const double sweep = msSince(start);
    if (!rig.link.gbServiceComOK) return state.SkipWithError("the connection was lost");
    const double bareRun = bare.replayMs(rig.recorder->sent);
    if (bareRun <= 0) return state.SkipWithError("the bare client had no answer");
    state.SetIterationTime(sweep / 1000.0);
    sweepMs.push_back(sweep);
    bareMs.push_back(bareRun);
    sweepPerBare.push_back(sweep / bareRun);
    requests = rig.recorder->sent.size();
    addedUs.push_back(1000.0 * (sweep - bareRun) / static_cast<double>(requests));
  }
  state.counters["requests"] = static_cast<double>(requests);
  vkc::bench::reportSpread(state, "sweep_ms", sweepMs);
  vkc::bench::reportSpread(state, "bare_ms", bareMs);
  vkc::bench::reportSpread(state, "sweep_per_bare", sweepPerBare);
  // Beside the pairs' own ratio (both timed under the same load), the ratio of the medians.
  state.counters["median_sweep_per_median_bare"] =
      vkc::bench::percentile(sweepMs, 0.5) / vkc::bench::percentile(bareMs, 0.5);
  // On the loopback a round trip takes tens of microseconds, so the ratio shows mostly the
  // engine's own work per row (its controls, its checks), which a bare client does not do. The
  // goal is that work: a real controller takes a millisecond or more a request, and the tool may
  // add at most a tenth of that.
  vkc::bench::reportSpread(state, "added_us_per_request", addedUs);
  const bool held = vkc::bench::percentile(addedUs, 0.5) <= kAddedUsPerRequestGoal;
  state.SetLabel(std::string("goal: added_us_per_request_median <= 100 (a tenth of a real controller's round trip): ") +
                 (held ? "held" : "MISSED"));
}
BENCHMARK(BM_ConnectReadOverTcp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The first read after connecting, as the tool makes it: a fresh controller and a fresh engine
// every iteration (nothing read before, nothing warm), the limits and then all values, against a
// controller that holds every answer back by its wire time at 1 Mbaud. Its time against the wire
// time of the bytes that went both ways, as median and p99 of the run.
void BM_ColdConnectReadWithWireTime(benchmark::State& state) {
  std::vector<double> ms, wireMs, timesWire;
  for (auto _ : state) {
    auto rig = std::make_unique<TcpRig>(/*wireTime=*/true);
    auto bytes = std::make_shared<std::atomic<std::uint64_t>>(0);
    rig->server.withController([bytes](sim::Controller& controller) {
      controller.setLogger([bytes](char direction, std::string_view frame) {
        if (direction == '<' || direction == '>') bytes->fetch_add(frame.size());
      });
    });
    const auto start = std::chrono::steady_clock::now();
    rig->engine.PAR_Config(ParConfigMode::ReadLimits);
    rig->engine.PAR_Config(ParConfigMode::ReadAll);
    const double sweep = msSince(start);
    if (!rig->link.gbServiceComOK) return state.SkipWithError("the connection was lost");
    state.SetIterationTime(sweep / 1000.0);
    // 10 bits a byte at 1 Mbaud: 10 us a byte.
    const double wire = static_cast<double>(bytes->load()) * 10.0 / 1000.0;
    rig->server.withController([](sim::Controller& controller) { controller.setLogger({}); });
    ms.push_back(sweep);
    wireMs.push_back(wire);
    timesWire.push_back(sweep / wire);
  }
  vkc::bench::reportSpread(state, "ms", ms);
  vkc::bench::reportSpread(state, "wire_ms", wireMs);
  vkc::bench::reportSpread(state, "times_wire", timesWire);
  const bool held = vkc::bench::percentile(timesWire, 0.5) <= 1.25;
  state.SetLabel(std::string("cold, wire time; goal: times_wire_median <= 1.25 (one request's ratio on the "
                             "pseudo-terminal): ") + (held ? "held" : "MISSED"));
}
BENCHMARK(BM_ColdConnectReadWithWireTime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CyclicRefreshOverTcp(benchmark::State& state) {
  TcpRig rig;
  rig.engine.PAR_Config(ParConfigMode::ReadLimits);
  rig.engine.PAR_Config(ParConfigMode::ReadAll);
  for (auto _ : state) {
    rig.engine.PAR_Config(ParConfigMode::Validate);
    rig.engine.PAR_Config(ParConfigMode::CyclicRead);
  }
  if (!rig.link.gbServiceComOK) state.SkipWithError("the connection was lost");
}
BENCHMARK(BM_CyclicRefreshOverTcp)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace vkc::test
