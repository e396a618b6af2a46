// What asking the kernel for a client's socket costs: the remote server asks once when it
// accepts a client and again before every request line, so this is added to each line.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "remote/peer_owner.h"

namespace vkc {
namespace {

// A loopback connection of this process: the listener's accepted end and the client's end.
struct LoopbackPair {
  LoopbackPair() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    accepted = ::accept(listener, nullptr, nullptr);
    sockaddr_in peerEnd{};
    length = sizeof peerEnd;
    ::getsockname(client, reinterpret_cast<sockaddr*>(&peerEnd), &length);
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    peer = {loopback, ntohs(peerEnd.sin_port)};
    local = {loopback, ntohs(address.sin_port)};
  }
  ~LoopbackPair() {
    for (const int fd : {accepted, client, listener}) ::close(fd);
  }
  int listener = -1;
  int client = -1;
  int accepted = -1;
  SocketAddress peer;
  SocketAddress local;
};

void BM_PeerSocketLookup(benchmark::State& state) {
  const LoopbackPair pair;
  for (auto _ : state) {
    const PeerSocket socket = lookUpPeerSocket(pair.peer, pair.local);
    if (!socket.established()) state.SkipWithError(qPrintable(QStringLiteral("no live socket: ") + socket.error));
    benchmark::DoNotOptimize(socket.uid);
  }
}
BENCHMARK(BM_PeerSocketLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vkc
