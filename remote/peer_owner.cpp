#include "remote/peer_owner.h"

#include <QtEndian>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

namespace vkc {

QHostAddress withoutIpv4Mapping(const QHostAddress& address) {
  bool isIpv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIpv4);
  return isIpv4 ? QHostAddress(ipv4) : address;
}

namespace {

constexpr std::uint8_t kEstablished = 1;
// How long the kernel may take to answer; it answers while our request is sent, in practice.
constexpr int kAnswerWaitMs = 100;

bool isIpv4(const QHostAddress& address) { return address.protocol() == QAbstractSocket::IPv4Protocol; }

// An address as the kernel's socket id holds it: four 32-bit words in network order, an IPv4
// address in the first of them.
void putAddress(const QHostAddress& address, __be32 (&words)[4]) {
  std::memset(words, 0, sizeof words);
  if (isIpv4(address)) {
    const quint32 networkOrder = qToBigEndian(address.toIPv4Address());
    std::memcpy(words, &networkOrder, 4);
  } else {
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(words, bytes.c, 16);
  }
}

QHostAddress takeAddress(std::uint8_t family, const __be32 (&words)[4]) {
  if (family == AF_INET) {
    quint32 networkOrder = 0;
    std::memcpy(&networkOrder, words, 4);
    return QHostAddress(qFromBigEndian(networkOrder));
  }
  Q_IPV6ADDR bytes;
  std::memcpy(bytes.c, words, 16);
  return withoutIpv4Mapping(QHostAddress(bytes));
}

bool sameEnd(const QHostAddress& address, std::uint16_t networkPort, const SocketAddress& end) {
  return qFromBigEndian(networkPort) == end.port && address == withoutIpv4Mapping(end.address);
}

PeerSocket failed(const QString& why) {
  PeerSocket socket;
  socket.error = why;
  return socket;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The ends as asked: IPv4 ones unmapped, so that an IPv4 client of a "::" listener is found.
struct AskedEnds {
  QHostAddress peer;
  QHostAddress local;
  std::uint8_t family;
};

AskedEnds askedEnds(const SocketAddress& peer, const SocketAddress& local) {
  AskedEnds ends{withoutIpv4Mapping(peer.address), withoutIpv4Mapping(local.address), AF_INET6};
  if (isIpv4(ends.peer) && isIpv4(ends.local)) ends.family = AF_INET;
  return ends;
}

}  // namespace

bool PeerSocket::established() const { return lookup == Lookup::Found && state == kEstablished; }

QString PeerSocket::stateName() const {
  static constexpr std::array<const char*, 13> kNames = {
      nullptr,     "ESTABLISHED", "SYN_SENT",   "SYN_RECV", "FIN_WAIT1", "FIN_WAIT2", "TIME_WAIT",
      "CLOSE",     "CLOSE_WAIT",  "LAST_ACK",   "LISTEN",   "CLOSING",   "NEW_SYN_RECV"};
  if (state < kNames.size() && kNames[state]) return QString::fromLatin1(kNames[state]);
  return QStringLiteral("state %1").arg(state);
}

QByteArray peerSocketRequest(const SocketAddress& peer, const SocketAddress& local, std::uint32_t sequence) {
  const AskedEnds ends = askedEnds(peer, local);
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Not a dump: the kernel looks up exactly the socket of these ends, whatever its state.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = sequence;
  message.request.sdiag_family = ends.family;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0U;
  // The socket's own end is the client's; its other end is ours.
  message.request.id.idiag_sport = qToBigEndian(peer.port);
  message.request.id.idiag_dport = qToBigEndian(local.port);
  putAddress(ends.peer, message.request.id.idiag_src);
  putAddress(ends.local, message.request.id.idiag_dst);
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return QByteArray(reinterpret_cast<const char*>(&message), sizeof message);
}

PeerSocket parsePeerSocketReply(const QByteArray& reply, const SocketAddress& peer, const SocketAddress& local,
                                std::uint32_t sequence) {
  const AskedEnds ends = askedEnds(peer, local);
  const qsizetype size = reply.size();
  qsizetype offset = 0;
  bool otherSocket = false;
  // Every field is copied out of the bytes: a message need not start at an aligned address.
  while (size - offset >= static_cast<qsizetype>(NLMSG_HDRLEN)) {
    nlmsghdr header;
    std::memcpy(&header, reply.constData() + offset, sizeof header);
    if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > static_cast<std::uint32_t>(size - offset)) {
      return failed(QStringLiteral("the kernel's answer holds a message of a wrong length"));
    }
    const char* body = reply.constData() + offset + NLMSG_HDRLEN;
    const std::uint32_t bodyBytes = header.nlmsg_len - NLMSG_HDRLEN;
    offset += std::min<qsizetype>(NLMSG_ALIGN(header.nlmsg_len), size - offset);
    if (header.nlmsg_seq != sequence) continue;
    if (header.nlmsg_type == NLMSG_DONE) break;
    if (header.nlmsg_type == NLMSG_ERROR) {
      int error = 0;
      if (bodyBytes < sizeof error) return failed(QStringLiteral("the kernel's error message is cut short"));
      std::memcpy(&error, body, sizeof error);
      if (error == 0) continue;  // an acknowledgement
      if (error == -ENOENT) {
        PeerSocket none;
        none.lookup = PeerSocket::Lookup::NotFound;
        return none;
      }
      // (An error number is negative; one that is not, or is the smallest int, is no errno.)
      if (error > 0 || error == std::numeric_limits<int>::min()) {
        return failed(QStringLiteral("the kernel's error message holds no error number (%1)").arg(error));
      }
      return failed(QStringLiteral("the kernel refused the question (%1)").arg(systemError(-error)));
    }
    if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
    inet_diag_msg row;
    if (bodyBytes < sizeof row) return failed(QStringLiteral("the kernel's socket row is cut short"));
    std::memcpy(&row, body, sizeof row);
    if (row.idiag_family != AF_INET && row.idiag_family != AF_INET6) {
      return failed(QStringLiteral("the kernel's socket row has the unknown family %1").arg(row.idiag_family));
    }
    // A row of other ends (a listener the lookup fell back to) says nothing of this client.
    if (!sameEnd(takeAddress(row.idiag_family, row.id.idiag_src), row.id.idiag_sport, {ends.peer, peer.port}) ||
        !sameEnd(takeAddress(row.idiag_family, row.id.idiag_dst), row.id.idiag_dport, {ends.local, local.port})) {
      otherSocket = true;
      continue;
    }
    PeerSocket found;
    found.lookup = PeerSocket::Lookup::Found;
    found.state = row.idiag_state;
    found.uid = static_cast<uid_t>(row.idiag_uid);
    return found;
  }
  if (otherSocket) {
    PeerSocket none;
    none.lookup = PeerSocket::Lookup::NotFound;
    return none;
  }
  return failed(QStringLiteral("the kernel's answer names no socket"));
}

PeerSocket lookUpPeerSocket(const SocketAddress& peer, const SocketAddress& local) {
  static std::atomic<std::uint32_t> nextSequence{1};
  const std::uint32_t sequence = nextSequence++;
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return failed(QStringLiteral("the kernel cannot be asked (%1)").arg(systemError(errno)));
  const QByteArray request = peerSocketRequest(peer, local, sequence);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  PeerSocket result;
  if (::sendto(fd, request.constData(), static_cast<std::size_t>(request.size()), 0,
               reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) != request.size()) {
    result = failed(QStringLiteral("the question could not be sent to the kernel (%1)").arg(systemError(errno)));
  } else {
    pollfd answer{fd, POLLIN, 0};
    QByteArray reply(8192, Qt::Uninitialized);
    if (::poll(&answer, 1, kAnswerWaitMs) != 1) {
      result = failed(QStringLiteral("the kernel did not answer"));
    } else {
      const ssize_t got = ::recv(fd, reply.data(), static_cast<std::size_t>(reply.size()), MSG_DONTWAIT);
      if (got < 0) {
        result = failed(QStringLiteral("the kernel's answer could not be read (%1)").arg(systemError(errno)));
      } else {
        reply.truncate(got);
        result = parsePeerSocketReply(reply, peer, local, sequence);
      }
    }
  }
  ::close(fd);
  return result;
}

}  // namespace vkc
