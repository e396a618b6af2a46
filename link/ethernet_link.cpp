#include "link/ethernet_link.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

namespace vkc {
namespace {

// Until a time-out mode is selected the time-out is 0; waiting for ever would freeze the window.
constexpr unsigned kFallbackReceiveTimeoutMs = 3000;
constexpr std::size_t kDiscardChunk = 1000;
// The longest name the name service can carry.
constexpr std::size_t kMaxHostLength = 253;

std::vector<ResolvedAddress> lookUp(const std::string& host, std::uint16_t port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  addrinfo* found = nullptr;
  std::vector<ResolvedAddress> addresses;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return addresses;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    ResolvedAddress address;
    std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return addresses;
}

// The host text as the name service takes it: without blanks around it, and an IPv6 address
// also without the brackets it is often written in. Empty when the text cannot name a host.
std::string hostName(const QString& text) {
  QString host = text.trimmed();
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  const std::string bytes = host.toStdString();
  if (bytes.size() > kMaxHostLength) return {};
  const bool printable = std::none_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7F;
  });
  return printable ? bytes : std::string();
}

}  // namespace

// What a lookup's worker and the link share; the worker keeps it alive when the link forgets it.
struct EthernetLink::Lookup {
  std::string host;
  std::mutex mutex;
  bool done = false;
  std::vector<ResolvedAddress> addresses;
};

std::vector<ResolvedAddress> EthernetLink::resolveHost(const std::string& host, std::uint16_t port) {
  return lookUp(host, port, 0);
}

EthernetLink::EthernetLink(LinkState& state, Sleeper& sleeper, std::uint16_t port)
    : state_(state), sleeper_(sleeper), port_(port) {}

EthernetLink::~EthernetLink() { close(); }

bool EthernetLink::startConnect(const QString& host) {
  close();
  const std::string name = hostName(host);
  if (name.empty()) return false;
  // An address needs no name service: it is connected to in this very step.
  addresses_ = lookUp(name, port_, AI_NUMERICHOST);
  if (!addresses_.empty()) {
    phase_ = Phase::Connecting;
    advanceAttempts();
    return true;
  }
  if (!startLookup(name)) return false;
  phase_ = Phase::Resolving;
  return true;
}

bool EthernetLink::startLookup(const std::string& host) {
  // A slow name service can outlast the waiting checks; the attempt that follows then waits for
  // the lookup already running rather than piling another one on it.
  if (lookup_ && lookup_->host == host) {
    const std::lock_guard<std::mutex> guard(lookup_->mutex);
    if (!lookup_->done) return true;
  }
  auto lookup = std::make_shared<Lookup>();
  lookup->host = host;
  try {
    // Detached: a lookup cannot be cancelled, and closing the window must not wait for it.
    std::thread([lookup, resolve = resolver_, port = port_] {
      std::vector<ResolvedAddress> addresses = resolve(lookup->host, port);
      const std::lock_guard<std::mutex> guard(lookup->mutex);
      lookup->addresses = std::move(addresses);
      lookup->done = true;
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  lookup_ = std::move(lookup);
  return true;
}

bool EthernetLink::takeLookupResult() {
  {
    const std::lock_guard<std::mutex> guard(lookup_->mutex);
    if (!lookup_->done) return false;
    addresses_ = std::move(lookup_->addresses);
  }
  lookup_.reset();
  phase_ = addresses_.empty() ? Phase::HostNotFound : Phase::Connecting;
  return phase_ == Phase::Connecting;
}

bool EthernetLink::isConnected() {
  switch (phase_) {
    case Phase::Connected: return true;
    case Phase::Resolving: return takeLookupResult() && advanceAttempts();
    case Phase::Connecting: return advanceAttempts();
    default: return false;
  }
}

bool EthernetLink::advanceAttempts() {
  for (auto attempt = attempts_.begin(); attempt != attempts_.end();) {
    pollfd waitFor{*attempt, POLLOUT, 0};
    if (::poll(&waitFor, 1, 0) <= 0) {
      ++attempt;
      continue;
    }
    // A refused attempt shows as an error; reading SO_ERROR also clears it.
    int error = 0;
    socklen_t length = sizeof error;
    if ((waitFor.revents & (POLLERR | POLLHUP)) != 0 ||
        ::getsockopt(*attempt, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      ::close(*attempt);
      attempt = attempts_.erase(attempt);
      continue;
    }
    fd_ = *attempt;
    attempts_.erase(attempt);
    closeAttempts();
    phase_ = Phase::Connected;
    return true;
  }
  while (nextAddress_ < addresses_.size() &&
         (attempts_.empty() || Clock::now() - lastAttemptStart_ >= kNextAddressDelay)) {
    startAttempt(addresses_[nextAddress_++]);
  }
  // Every address refused: the link stays unconnected until the connection manager gives the
  // attempt up, so a refusal paces the retries like a host that does not answer.
  if (attempts_.empty()) phase_ = Phase::Failed;
  return false;
}

void EthernetLink::startAttempt(const ResolvedAddress& address) {
  lastAttemptStart_ = Clock::now();
  const int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 &&
      errno != EINPROGRESS) {
    ::close(fd);
    return;
  }
  attempts_.push_back(fd);
}

void EthernetLink::closeAttempts() {
  for (const int fd : attempts_) ::close(fd);
  attempts_.clear();
}

bool EthernetLink::takeOver() {
  if (!isConnected()) return false;
  requestDeadline_.reset();
  const int noDelay = 1;
  if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0) return false;
  // Only what has arrived so far is stale: a peer that never stops sending must not hold the
  // take-over for ever. Whatever follows meets the first request's deadline.
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0) return false;
  while (waiting > 0) {
    const std::size_t chunk = std::min(static_cast<std::size_t>(waiting), kDiscardChunk);
    const ssize_t n = ::recv(fd_, readBuffer_.data(), chunk, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    waiting -= static_cast<int>(n);
  }
  return true;
}

EthernetLink::Clock::time_point EthernetLink::newDeadline() const {
  const unsigned timeoutMs = state_.ETH_QueryTimeout == 0 ? kFallbackReceiveTimeoutMs : state_.ETH_QueryTimeout;
  return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

bool EthernetLink::waitFor(short events, Clock::time_point deadline) const {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const auto slice = whileWaiting_ ? std::min(left, std::chrono::milliseconds(kWaitSlice)) : left;
    pollfd waitFor{fd_, events, 0};
    const int ready = ::poll(&waitFor, 1, static_cast<int>(std::min<std::int64_t>(slice.count(), INT32_MAX)));
    if (ready > 0) return true;  // ready, or broken: the read or write that follows tells
    if (ready < 0 && errno != EINTR) return false;
    if (ready == 0 && whileWaiting_) whileWaiting_();
  }
}

void EthernetLink::fail() {
  if (commError_) commError_();
}

void EthernetLink::sendFrame(const RequestFrame& frame) {
  if (phase_ != Phase::Connected) {
    fail();
    return;
  }
  requestDeadline_ = newDeadline();
  std::size_t sent = 0;
  while (sent < frame.length) {
    const ssize_t n = ::send(fd_, frame.bytes.data() + sent, frame.length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A peer that does not read fills the socket's buffers; it gets until the deadline.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLOUT, *requestDeadline_)) continue;
    fail();
    return;
  }
}

void EthernetLink::receiveFrame(FrameReceiver& receiver) {
  if (phase_ != Phase::Connected) {
    fail();
    return;
  }
  const Clock::time_point deadline = requestDeadline_.value_or(newDeadline());
  requestDeadline_.reset();
  int passes = 0;
  while (passes < kReceivePasses) {
    if (!waitFor(POLLIN, deadline)) {  // the request's time is up, or the socket broke
      fail();
      return;
    }
    const ssize_t n = ::recv(fd_, readBuffer_.data(), readBuffer_.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) {
      fail();
      return;
    }
    if (n == 0) {
      // A closed connection reads as nothing at once; the passes bound how long that goes on.
      ++passes;
      sleeper_.sleepMs(1);
      continue;
    }
    // A message completes: the rest of this read belongs to no outstanding request.
    for (ssize_t i = 0; i < n; ++i) {
      if (receiver.decode_data_frame(readBuffer_[static_cast<std::size_t>(i)]) == 1) return;
    }
  }
  fail();
}

void EthernetLink::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  closeAttempts();
  addresses_.clear();
  nextAddress_ = 0;
  phase_ = Phase::Idle;
  requestDeadline_.reset();
}

}  // namespace vkc
