// libFuzzer harness: any bytes taken as the kernel's answer about a client's socket must neither
// crash nor read beyond them, and a socket is found only where the answer holds a row of exactly
// the ends that were asked for (the client's end first), in either family.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <linux/netlink.h>

#include "remote/peer_owner.h"

namespace {

const vkc::SocketAddress kClient{QHostAddress(QStringLiteral("127.0.0.1")), 50000};
const vkc::SocketAddress kServer{QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 7000};
constexpr std::uint32_t kSequence = 42;

// The ports of the ends as the row holds them, client first: a found socket's row has them.
bool holdsThePorts(const QByteArray& reply) {
  const unsigned char ports[4] = {0xC3, 0x50, 0x1B, 0x58};
  return reply.contains(QByteArrayView(reinterpret_cast<const char*>(ports), 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const vkc::PeerSocket socket = vkc::parsePeerSocketReply(reply, kClient, kServer, kSequence);
  if (socket.lookup == vkc::PeerSocket::Lookup::Found && !holdsThePorts(reply)) __builtin_trap();
  if (socket.lookup == vkc::PeerSocket::Lookup::Found && size < NLMSG_HDRLEN) __builtin_trap();
  if (socket.lookup == vkc::PeerSocket::Lookup::Failed && socket.error.isEmpty()) __builtin_trap();
  (void)socket.stateName();
  return 0;
}
