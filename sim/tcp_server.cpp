/*
 * Serves the controller to one TCP client at a time from a poll thread. Each round reads from the
 * client, accepts a waiting connection, moves the controller's answers into pending_ and sends
 * what the socket takes. The loop uses controller_ under mutex_, while clientFd_ and pending_
 * belong to the loop thread until stop() has joined it. start() has the listening socket and the
 * wake pipe ready before it creates that thread.
 */
#include "sim/tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vkc::sim {

TcpServer::TcpServer(ControllerOptions options) : GuardedController(options) {}

TcpServer::~TcpServer() { stop(); }

bool TcpServer::start(std::uint16_t port, const std::string& address, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  };
  // A second start changes nothing, even with another port or address.
  if (running()) return true;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    // inet_pton reports malformed text without setting errno, which fail() puts into the message.
    errno = EINVAL;
    return fail("bad listen address '" + address + "'");
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("socket");
  // Address reuse lets a restarted server bind its port while old connections are still in
  // TIME_WAIT.
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    return fail("cannot listen on " + address + ":" + std::to_string(port));
  }
  if (::listen(listenFd_, 4) != 0) return fail("listen");
  // Port 0 lets the system choose, so the real port is read back from the socket.
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  stopping_ = false;
  thread_ = std::thread([this] { loop(); });
  return true;
}

void TcpServer::stop() {
  // Makes a repeated call harmless, for instance the destructor's after an explicit stop().
  if (!thread_.joinable()) return;
  stopping_ = true;
  char b = 1;
  [[maybe_unused]] auto n = ::write(wakePipe_[1], &b, 1);
  thread_.join();
  closeClient();
  ::close(listenFd_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
  listenFd_ = wakePipe_[0] = wakePipe_[1] = -1;
}

// Takes no lock itself: acceptClient() and collectOutput() call it with mutex_ already held, and
// locking a std::mutex twice would deadlock. Emptying pending_ keeps one client's answers from
// reaching the next.
void TcpServer::closeClient() {
  if (clientFd_ >= 0) ::close(clientFd_);
  clientFd_ = -1;
  pending_.clear();
}

void TcpServer::acceptClient() {
  int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  std::lock_guard<std::mutex> guard(mutex_);
  // Tested before the old client is closed, so a refused connection leaves the present one alone.
  if (controller_.faults().refuseConnections) {
    ::close(fd);
    return;
  }
  closeClient();
  clientFd_ = fd;
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A device's small socket buffer: a client that stops reading is noticed after a few dozen
  // kilobytes of answers, not after megabytes of kernel buffer.
  int sendBuffer = static_cast<int>(kMaxPendingOutput);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  controller_.connectionOpened();
  ++accepted_;
}

bool TcpServer::readClient(short revents) {
  // A hang-up or error also goes on to recv(), which delivers any bytes still queued before it
  // reports the end.
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return true;
  char buffer[4096];
  ssize_t n = ::recv(clientFd_, buffer, sizeof buffer, 0);
  if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
  if (n == 0) return false;
  std::lock_guard<std::mutex> guard(mutex_);
  controller_.receive(std::string_view(buffer, static_cast<std::size_t>(n)));
  return !controller_.disconnectRequested();
}

void TcpServer::collectOutput() {
  std::lock_guard<std::mutex> guard(mutex_);
  // Taken even with no client connected, so that answers do not pile up in the controller.
  std::string out = controller_.takeOutput();
  if (clientFd_ < 0 || out.empty()) return;
  pending_ += out;
  // The new answers count too: 60000 bytes waiting plus 6000 make 66000, which is over 65536, so
  // the client is closed and all of them are dropped.
  if (pending_.size() > kMaxPendingOutput) {
    controller_.note("client dropped: it does not read its answers");
    closeClient();
  }
}

void TcpServer::flushOutput() {
  while (clientFd_ >= 0 && !pending_.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would by
    // default end the process.
    ssize_t n = ::send(clientFd_, pending_.data(), pending_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;  // the socket takes more when poll says so
    } else {
      // Also ends the loop, since it resets clientFd_ and empties pending_.
      closeClient();
    }
  }
}

void TcpServer::loop() {
  usePreciseTimeouts();
  while (!stopping_) {
    const timespec timeout = toTimespec(pollTimeout());
    // The client is fixed for this round: its poll result must not be applied to a
    // connection accepted after the poll.
    const int client = clientFd_;
    // POLLOUT is asked for only while bytes wait; an idle socket is nearly always writable and
    // would end every poll at once.
    const short clientEvents = static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT));
    pollfd fds[3] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}, {client, clientEvents, 0}};
    int r = ::ppoll(fds, client >= 0 ? 3 : 2, &timeout, nullptr);
    if (r < 0 && errno != EINTR) break;
    if (stopping_) break;
    // Must come before acceptClient(), because readClient() reads from clientFd_, which a new
    // connection replaces.
    if (r > 0 && client >= 0 && !readClient(fds[2].revents)) closeClient();
    if (r > 0 && (fds[0].revents & POLLIN)) acceptClient();
    collectOutput();
    flushOutput();
  }
}

}  // namespace vkc::sim
