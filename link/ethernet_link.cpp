#include "link/ethernet_link.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace vkc {
namespace {

// Until a time-out mode is selected the time-out is 0; waiting for ever would freeze the window.
constexpr int kFallbackReceiveTimeoutMs = 3000;
constexpr std::size_t kDiscardChunk = 1000;

}  // namespace

EthernetLink::EthernetLink(LinkState& state, Sleeper& sleeper, std::uint16_t port)
    : state_(state), sleeper_(sleeper), port_(port) {}

EthernetLink::~EthernetLink() { close(); }

bool EthernetLink::startConnect(const QString& host) {
  close();
  const std::string hostName = host.trimmed().toStdString();
  if (hostName.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(hostName.c_str(), std::to_string(port_).c_str(), &hints, &found) != 0 || !found) return false;
  bool started = false;
  fd_ = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
  if (fd_ >= 0) {
    // A refusal reported at once is treated like one reported later: the attempt is polled
    // and times out, so both cases pace the retries alike.
    const int result = ::connect(fd_, found->ai_addr, found->ai_addrlen);
    started = true;
    connected_ = result == 0;
    attemptFailed_ = result != 0 && errno != EINPROGRESS;
  }
  ::freeaddrinfo(found);
  if (!started) close();
  return started;
}

bool EthernetLink::isConnected() {
  if (fd_ < 0) return false;
  if (connected_) return true;
  pollfd waitFor{fd_, POLLOUT, 0};
  if (attemptFailed_ || ::poll(&waitFor, 1, 0) <= 0) return false;
  // Reading SO_ERROR clears it, so a refused attempt is remembered rather than re-read.
  int error = 0;
  socklen_t length = sizeof error;
  if ((waitFor.revents & (POLLERR | POLLHUP)) != 0 ||
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    attemptFailed_ = true;
    return false;
  }
  connected_ = true;
  return true;
}

bool EthernetLink::dataAvailable() const {
  int waiting = 0;
  return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0;
}

bool EthernetLink::takeOver() {
  if (!isConnected()) return false;
  const int noDelay = 1;
  if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0) return false;
  // Requests block on the socket from now on; the receive time-out is applied per read.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  while (dataAvailable()) {
    if (::recv(fd_, readBuffer_.data(), kDiscardChunk, MSG_DONTWAIT) <= 0) return false;
  }
  return true;
}

void EthernetLink::fail() {
  if (commError_) commError_();
}

void EthernetLink::sendFrame(const RequestFrame& frame) {
  if (fd_ < 0 || !connected_) {
    fail();
    return;
  }
  std::size_t sent = 0;
  while (sent < frame.length) {
    const ssize_t n = ::send(fd_, frame.bytes.data() + sent, frame.length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail();
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
}

void EthernetLink::receiveFrame(FrameReceiver& receiver) {
  if (fd_ < 0 || !connected_) {
    fail();
    return;
  }
  const int timeoutMs =
      state_.ETH_QueryTimeout == 0 ? kFallbackReceiveTimeoutMs : static_cast<int>(state_.ETH_QueryTimeout);
  int passes = 0;
  while (passes < kReceivePasses) {
    pollfd waitFor{fd_, POLLIN, 0};
    const int ready = ::poll(&waitFor, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {  // the receive time-out expired, or the socket broke
      fail();
      return;
    }
    const ssize_t n = ::recv(fd_, readBuffer_.data(), readBuffer_.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail();
      return;
    }
    // A message completes: the rest of this read belongs to no outstanding request.
    for (ssize_t i = 0; i < n; ++i) {
      if (receiver.decode_data_frame(readBuffer_[static_cast<std::size_t>(i)]) == 1) return;
    }
    if (n > 0 && dataAvailable()) continue;
    // A closed connection reads as no data; the passes bound how long that goes on.
    ++passes;
    sleeper_.sleepMs(1);
  }
  fail();
}

void EthernetLink::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_ = false;
  attemptFailed_ = false;
}

}  // namespace vkc
