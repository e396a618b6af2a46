#pragma once
// A FrameLink straight into the in-process simulated controller, recording every request and
// able to lose chosen ones.

#include <functional>
#include <string>
#include <vector>

#include "link/frame_link.h"
#include "sim/controller.h"

namespace vkc::test {

struct SentRequest {
  char start;           // '#' control frame, '%' service frame
  std::string payload;
};

class SimFrameLink : public FrameLink {
 public:
  explicit SimFrameLink(sim::Controller& sim) : sim_(sim) {}

  void sendFrame(const RequestFrame& frame) override {
    const std::string bytes(frame.bytes.data(), frame.length);
    // start, address (2), sequence number (4), payload, CRC (4), carriage return
    sent.push_back({bytes[0], bytes.substr(7, frame.length - 12)});
    if (lose && lose(sent.back().payload)) return;
    sim_.receive(bytes);
  }

  void receiveFrame(FrameReceiver& receiver) override {
    pending_ += sim_.takeOutput();
    while (!pending_.empty()) {
      const auto byte = static_cast<std::uint8_t>(pending_.front());
      pending_.erase(0, 1);
      if (receiver.decode_data_frame(byte) == 1) return;
    }
  }

  void close() override {}

  // The payloads sent that start with `prefix`.
  std::vector<std::string> payloadsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const SentRequest& request : sent) {
      if (request.payload.rfind(prefix, 0) == 0) found.push_back(request.payload);
    }
    return found;
  }

  std::vector<SentRequest> sent;
  // Requests for which this returns true never reach the controller.
  std::function<bool(const std::string& payload)> lose;

 private:
  sim::Controller& sim_;
  std::string pending_;
};

}  // namespace vkc::test
