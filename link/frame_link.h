#pragma once
// What the request layer needs of a link (USB or Ethernet): send one frame, process incoming
// bytes until at most one message is complete, wait for bytes, and close.

#include <chrono>
#include <thread>

#include "link/frame_codec.h"

namespace vkc {

class FrameLink {
 public:
  virtual ~FrameLink() = default;
  // Writes one request frame (`FTDI_SendFrame` / `ETH_SendFrame`).
  virtual void sendFrame(const RequestFrame& frame) = 0;
  // Feeds incoming bytes to the receiver until it completes one message or nothing more is
  // waiting (`FTDI_ReceiveFrame` / `ETH_ReceiveFrame`).
  virtual void receiveFrame(FrameReceiver& receiver) = 0;
  // Blocks until received bytes wait for `receiveFrame` or `limit` has passed; true when they
  // wait. A link that cannot tell when bytes arrive lets the whole time pass.
  virtual bool waitForBytes(std::chrono::microseconds limit) {
    std::this_thread::sleep_for(limit);
    return false;
  }
  // Drops the link (`FTDI_CommError` / `ETH_CommError`).
  virtual void close() = 0;
};

}  // namespace vkc
