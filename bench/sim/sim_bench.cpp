// The simulator's own cost per request, and the bare TCP loopback round trip that the
// tool's link benchmarks are compared with.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "sim/controller.h"
#include "sim/tcp_server.h"

namespace {

using vkc::sim::buildRequest;
using vkc::sim::hex2;
using vkc::sim::hex8;

std::string bulk50() {
  // The cyclic read's kind of request: 50 live values of both channels.
  static const std::uint32_t ids[] = {0x01020058, 0x0102005A, 0x010200A2, 0x0102002F, 0x0102002D,
                                      0x01020017, 0x01020019, 0x0102003E, 0x01020040, 0x0102002B};
  // 32 is hexadecimal for 50, the number of entries the loop appends, so the two must change
  // together.
  std::string p = "?PX32";
  // The ten ids repeat five times while the suffix alternates every ten entries: k = 0 gives the
  // first id with 01, k = 10 the same id with 02, k = 20 the first pair again.
  for (int k = 0; k < 50; ++k) p += hex8(ids[k % 10]) + hex2(1 + (k / 10) % 2);
  return p;
}

std::string payloadFor(int kind) {
  switch (kind) {
    case 0: return "?VI";
    case 1: return "?PR" + hex8(0x01020058) + "01";
    case 2: return "PS" + hex8(0x00020014) + "01" + hex8(0x41C80000);
    default: return bulk50();
  }
}

// The kind must be 0 to 3, as the array is indexed unchecked. The order must match the cases of
// payloadFor, which turns every other kind into the bulk request.
const char* nameFor(int kind) {
  static const char* names[] = {"?VI", "?PR", "PS", "?PX x50"};
  return names[kind];
}

// receive() + takeOutput() of one request on the wall clock, live model included.
void BM_SimHandleRequest(benchmark::State& state) {
  vkc::sim::Controller sim;
  // Built once before the loop, so the timing covers handling the request and not composing it.
  const std::string frame = buildRequest('%', 0, 0x1234, payloadFor(static_cast<int>(state.range(0))));
  std::size_t bytes = 0;
  for (auto _ : state) {
    sim.receive(frame);
    std::string out = sim.takeOutput();
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetLabel(nameFor(static_cast<int>(state.range(0))));
  // kAvgIterations divides the sum by the iteration count, giving bytes per request.
  state.counters["reply_bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SimHandleRequest)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Request out, whole answer back, over TCP loopback with a bare client; median and p99.
void BM_SimTcpRoundTrip(benchmark::State& state) {
  vkc::sim::TcpServer server;
  if (!server.start(0)) {
    state.SkipWithError("cannot listen");
    return;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(server.port());
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("cannot connect");
    return;
  }
  // Without TCP_NODELAY, a small segment may be held back while earlier data is unacknowledged,
  // and that wait would enter the round trip.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const std::string frame = buildRequest('%', 0, 0x1234, payloadFor(static_cast<int>(state.range(0))));
  std::vector<double> micros;
  micros.reserve(100000);
  char buf[1024];
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (::send(fd, frame.data(), frame.size(), 0) != static_cast<ssize_t>(frame.size())) break;
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // The answer may arrive in pieces, so reading goes on until a piece ends in a carriage
      // return. n is tested first because buf[n - 1] is no valid element for 0 or -1.
      if (n <= 0 || buf[n - 1] == '\r') break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  ::close(fd);
  server.stop();
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["median_us"] = micros[micros.size() / 2];
    // An index into the sorted samples: 1000 of them give index 990, a single one gives index 0.
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
  state.SetLabel(nameFor(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_SimTcpRoundTrip)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
