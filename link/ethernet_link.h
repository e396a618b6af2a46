#pragma once
// The Ethernet link: the controller is a TCP server (port 50000) and this is its client.
//
// Connecting never blocks the cycle: an IP address is connected to at once, a host name is
// looked up on a worker thread, and both the lookup and the connection attempts are polled once
// per cycle. A name may stand for several addresses (IPv6 and IPv4); each is tried in turn,
// and one that neither answers nor refuses is given a short head start before the next one is
// tried beside it.
//
// A request (send and receive) has one deadline, the time-out mode's `ETH_QueryTimeout`: a
// peer that trickles bytes or sends without ever ending a frame cannot stretch it. Only empty
// reads (a closed connection) count as receive passes, so a reply in many small pieces still
// completes. Nagle is off: only one request is ever outstanding, so delaying small writes would
// only add latency.

#include <QString>

#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/frame_link.h"
#include "link/link_state.h"
#include "link/sleeper.h"

namespace vkc {

// One address a host text stands for, ready for `connect`.
struct ResolvedAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

class EthernetLink : public FrameLink {
 public:
  static constexpr std::uint16_t kControllerPort = 50000;
  static constexpr std::size_t kReadSize = 10000;
  static constexpr int kReceivePasses = 300;
  // How long an address that neither answers nor refuses is waited for alone before the next
  // address of the same name is tried beside it.
  static constexpr std::chrono::milliseconds kNextAddressDelay{250};

  // Resolves a host text to its addresses (none when it cannot be resolved). It runs on a
  // worker thread, so it must touch nothing else.
  using Resolver = std::function<std::vector<ResolvedAddress>(const std::string& host, std::uint16_t port)>;
  // The system resolver; blocks for as long as the name service takes.
  static std::vector<ResolvedAddress> resolveHost(const std::string& host, std::uint16_t port);

  EthernetLink(LinkState& state, Sleeper& sleeper, std::uint16_t port = kControllerPort);
  ~EthernetLink() override;
  EthernetLink(const EthernetLink&) = delete;
  EthernetLink& operator=(const EthernetLink&) = delete;

  // What the link runs when the connection fails under a request (`CommError`).
  void setCommError(std::function<void()> commError) { commError_ = std::move(commError); }
  // Work that may run while a request waits for its answer; with it, the waits poll the
  // controller's socket in slices of kWaitSlice and run the work between them.
  void setWhileWaiting(std::function<void()> work) { whileWaiting_ = std::move(work); }
  static constexpr std::chrono::milliseconds kWaitSlice{1};

  // Replaces the system resolver (tests script what a name resolves to).
  void setResolver(Resolver resolver) { resolver_ = std::move(resolver); }

  // Drops any previous connection and starts connecting to `host`; false when the attempt
  // could not even be started (no host, a text that cannot be a host name, no worker).
  bool startConnect(const QString& host);
  // Advances the pending attempt without waiting; true once it has connected.
  bool isConnected();
  // True when the pending attempt ended because its host name resolves to no address. Read it
  // after `isConnected()` returned false: it is the late form of `startConnect` failing.
  bool hostNotFound() const { return phase_ == Phase::HostNotFound; }
  // Takes the connection over for requests: drops what the controller had sent before.
  // False when the connection fails meanwhile.
  bool takeOver();

  // `ETH_SendFrame`; starts the request's deadline.
  void sendFrame(const RequestFrame& frame) override;
  // `ETH_ReceiveFrame`; ends at the deadline that the send started (or a fresh one).
  void receiveFrame(FrameReceiver& receiver) override;
  // `ETH_CommError`.
  void close() override;

  bool hasSocket() const { return fd_ >= 0; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Phase { Idle, Resolving, Connecting, Connected, Failed, HostNotFound };
  struct Lookup;

  bool startLookup(const std::string& host);
  bool takeLookupResult();
  bool advanceAttempts();
  void startAttempt(const ResolvedAddress& address);
  void closeAttempts();
  Clock::time_point newDeadline() const;
  bool waitFor(short events, Clock::time_point deadline) const;
  void fail();

  LinkState& state_;
  Sleeper& sleeper_;
  std::uint16_t port_;
  std::function<void()> commError_;
  std::function<void()> whileWaiting_;
  Resolver resolver_ = resolveHost;
  Phase phase_ = Phase::Idle;
  std::shared_ptr<Lookup> lookup_;
  std::vector<ResolvedAddress> addresses_;
  std::size_t nextAddress_ = 0;
  std::vector<int> attempts_;  // sockets with a connection under way, oldest first
  Clock::time_point lastAttemptStart_{};
  int fd_ = -1;
  std::optional<Clock::time_point> requestDeadline_;
  std::array<std::uint8_t, kReadSize> readBuffer_{};
};

}  // namespace vkc
