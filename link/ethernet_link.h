#pragma once
// The Ethernet link: the controller is a TCP server (port 50000) and this is its client. The
// connection attempt runs in the background and is polled once per cycle; requests then block
// on the socket with the request layer's receive time-out. Nagle is off: only one request is
// ever outstanding, so delaying small writes would only add latency.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "link/frame_link.h"
#include "link/link_state.h"
#include "link/sleeper.h"

namespace vkc {

class EthernetLink : public FrameLink {
 public:
  static constexpr std::uint16_t kControllerPort = 50000;
  static constexpr std::size_t kReadSize = 10000;
  static constexpr int kReceivePasses = 300;

  EthernetLink(LinkState& state, Sleeper& sleeper, std::uint16_t port = kControllerPort);
  ~EthernetLink() override;
  EthernetLink(const EthernetLink&) = delete;
  EthernetLink& operator=(const EthernetLink&) = delete;

  // What the link runs when the connection fails under a request (`CommError`).
  void setCommError(std::function<void()> commError) { commError_ = std::move(commError); }

  // Drops any previous connection and starts connecting to `host`; false when the attempt
  // could not even be started (unknown host, no socket).
  bool startConnect(const QString& host);
  // True once the pending attempt has completed successfully.
  bool isConnected();
  // Takes the connection over for requests: drops everything the controller sent before.
  // False when the connection fails meanwhile.
  bool takeOver();

  // `ETH_SendFrame`.
  void sendFrame(const RequestFrame& frame) override;
  // `ETH_ReceiveFrame`.
  void receiveFrame(FrameReceiver& receiver) override;
  // `ETH_CommError`.
  void close() override;

  bool hasSocket() const { return fd_ >= 0; }

 private:
  bool dataAvailable() const;
  void fail();

  LinkState& state_;
  Sleeper& sleeper_;
  std::uint16_t port_;
  std::function<void()> commError_;
  int fd_ = -1;
  bool connected_ = false;
  bool attemptFailed_ = false;
  std::array<std::uint8_t, kReadSize> readBuffer_{};
};

}  // namespace vkc
