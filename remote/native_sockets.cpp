/*
 * Wraps Linux TCP sockets in two owning classes whose calls do not wait for the other end. The
 * listener binds a socket and hands the descriptor of a waiting connection to a TcpConnection,
 * which owns it from then on. Outgoing bytes go through one queue: write() appends to it and
 * flush() removes what the system took, so a caller has to flush again for the rest. A lasting
 * error while reading or sending is remembered in a flag, which the health check reports as Failed
 * from then on.
 */
#include "remote/native_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vkc {
namespace {

socklen_t toSockaddr(const QHostAddress& address, quint16 port, sockaddr_storage& storage) {
  std::memset(&storage, 0, sizeof storage);
  bool isIpv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIpv4);
  if (isIpv4 && address.protocol() == QAbstractSocket::IPv4Protocol) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr.s_addr = htonl(ipv4);
    return sizeof(sockaddr_in);
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(port);
  // QHostAddress::Any (both protocols) stays the unspecified address of a dual-stack socket.
  if (address.protocol() == QAbstractSocket::IPv6Protocol) {
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
    in6->sin6_scope_id = static_cast<uint32_t>(address.scopeId().toUInt());
  }
  return sizeof(sockaddr_in6);
}

// The port is read through the structure that fits the family; for another family it stays 0.
SocketAddress fromSockaddr(const sockaddr_storage& storage) {
  SocketAddress result;
  result.address = QHostAddress(reinterpret_cast<const sockaddr*>(&storage));
  if (storage.ss_family == AF_INET) {
    result.port = ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
  } else if (storage.ss_family == AF_INET6) {
    result.port = ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
  }
  return result;
}

SocketAddress nameOf(int fd, bool peer) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  const int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length)
                          : ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
  // A missing descriptor or a failed call gives a null address with port 0, so callers get no
  // error to handle.
  if (fd < 0 || result != 0) return {};
  return fromSockaddr(storage);
}

// Asks with a timeout of 0, so it returns at once. The result is 0 when nothing is pending and
// also when poll() itself fails. POLLERR, POLLHUP and POLLNVAL can be reported without being asked
// for, which health() relies on.
short pollNow(int fd, short events) {
  pollfd entry{fd, events, 0};
  if (fd < 0 || ::poll(&entry, 1, 0) <= 0) return 0;
  return entry.revents;
}

// Reads errno, so it has to be called before another system call can overwrite it.
QString systemError(const char* what) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

TcpListener::~TcpListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<QString> TcpListener::listen(const QHostAddress& address, quint16 port) {
  sockaddr_storage storage{};
  const socklen_t length = toSockaddr(address, port, storage);
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return systemError("socket");
  const int yes = 1;
  const int no = 0;
  const int receiveBuffer = kReceiveBufferBytes;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Only an address that is not plainly IPv6 gets here with an IPv6 socket, as QHostAddress::Any
  // does. Clearing the option lets that one socket take IPv4 clients as well, whatever the
  // system's default is.
  if (storage.ss_family == AF_INET6 && address.protocol() != QAbstractSocket::IPv6Protocol) {
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
  }
  // Set before listen(), so that connections the system completes on its own, still in the
  // listen queue, already have the small buffer.
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0 || ::listen(fd, kListenQueue) != 0) {
    // The text is built before close(), which may change errno.
    const QString error = systemError("listen");
    ::close(fd);
    return error;
  }
  // The former socket is given up only after the new one listens, so a failed call leaves the
  // listener as it was.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return std::nullopt;
}

SocketAddress TcpListener::localAddress() const { return nameOf(fd_, false); }

bool TcpListener::hasPendingConnection() const { return (pollNow(fd_, POLLIN) & POLLIN) != 0; }

std::optional<TcpConnection> TcpListener::accept() {
  if (fd_ < 0) return std::nullopt;
  // On Linux an accepted socket does not inherit the listener's non-blocking and close-on-exec
  // flags, so they are asked for again here. A connection that vanished since the poll gives an
  // empty result instead of blocking.
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return TcpConnection(fd);
}

TcpConnection::TcpConnection(int fd) : fd_(fd) {}

// The source is left with -1, so that its destructor does not close the descriptor that now
// belongs here.
TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), unsent_(std::move(other.unsent_)), broken_(other.broken_) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  // Without this test a move onto itself would close the descriptor it is meant to keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    unsent_ = std::move(other.unsent_);
    broken_ = other.broken_;
  }
  return *this;
}

TcpConnection::~TcpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

SocketAddress TcpConnection::localAddress() const { return nameOf(fd_, false); }

SocketAddress TcpConnection::peerAddress() const { return nameOf(fd_, true); }

// The checks run from worst to mildest, and the socket's state is asked anew at each call. Nothing
// is taken from the receive buffer.
TcpConnection::Health TcpConnection::health() const {
  if (fd_ < 0 || broken_) return Health::Failed;
  const short events = pollNow(fd_, POLLIN | POLLRDHUP);
  // A reset arrives as an error and a hang-up while the bytes sent before it may still wait to
  // be read: they belong to nobody any more.
  if (events & (POLLERR | POLLHUP | POLLNVAL)) return Health::Failed;
  if (!(events & POLLRDHUP)) return Health::Open;
  // The client ended its side: what it sent before is still read, then it is gone.
  char probe = 0;
  // Peeking leaves the byte in place for read(). If a client sends 5 bytes and ends its side, this
  // gives Open until the 5 bytes are read; then recv() returns 0 and the result is Closed.
  return ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0 ? Health::Open : Health::Closed;
}

QByteArray TcpConnection::read(qsizetype maxBytes) {
  QByteArray bytes(maxBytes, Qt::Uninitialized);
  // A result of 0 means the client ended its side. It comes back as empty bytes, just like nothing
  // having arrived, so a caller tells the two apart with health().
  const ssize_t got = fd_ < 0 ? -1 : ::recv(fd_, bytes.data(), static_cast<size_t>(maxBytes), MSG_DONTWAIT);
  if (got < 0) {
    // Nothing waiting and an interrupted call are normal and leave the connection usable; other
    // errors mark it broken for good.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) broken_ = true;
    return {};
  }
  bytes.resize(got);
  return bytes;
}

void TcpConnection::write(const QByteArray& bytes) {
  unsent_ += bytes;
  flush();
}

bool TcpConnection::flush() {
  while (!unsent_.isEmpty() && !broken_) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would by
    // default end the whole process.
    const ssize_t sent = ::send(fd_, unsent_.constData(), static_cast<size_t>(unsent_.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (errno != EINTR) broken_ = true;
      // Goes back to the loop's condition: an interrupted send is tried again, while a broken
      // connection ends the loop.
      continue;
    }
    // The system may take only a part. Of 1000 queued bytes with 600 taken, 400 move to the front
    // and are offered again, until the queue is empty or the system takes no more.
    unsent_.remove(0, sent);
  }
  return !broken_;
}

void TcpConnection::abort() {
  if (fd_ < 0) return;
  // Zero linger: the close resets the connection and drops what is queued, so a client that
  // is cut off is not left waiting for bytes that will not come.
  const linger reset{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd_);
  // Keeps the destructor and a second abort() from closing a number that the system may have given
  // to another file by then.
  fd_ = -1;
  unsent_.clear();
}

}  // namespace vkc
