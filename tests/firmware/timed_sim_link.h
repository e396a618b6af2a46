#pragma once
// A link straight into the in-process simulated controller (manual clock) that lets the
// controller's time run while the tool waits for an answer, up to the request layer's
// Ethernet receive time-out: a request that takes the controller longer than that is not
// answered in time, as on a real link. Records every request with the time-out it was sent under.

#include <functional>
#include <string>
#include <vector>

#include "link/frame_link.h"
#include "link/link_state.h"
#include "sim/controller.h"

namespace vkc::test {

struct TimedRequest {
  char start;  // '#' control frame, '%' service frame
  std::string payload;
  std::uint32_t timeoutMs;
};

class TimedSimLink : public FrameLink {
 public:
  TimedSimLink(sim::Controller& sim, const LinkState& link) : sim_(sim), link_(link) {}

  void sendFrame(const RequestFrame& frame) override {
    const std::string bytes(frame.bytes.data(), frame.length);
    sent.push_back({bytes[0], bytes.substr(7, frame.length - 12), link_.ETH_QueryTimeout});
    if (lose && lose(sent.back().payload)) return;
    sim_.receive(bytes);
  }

  void receiveFrame(FrameReceiver& receiver) override {
    if (feed(receiver)) return;
    const std::optional<sim::SimTime> due = sim_.nextOutputDue();
    if (!due) return;
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(*due - sim_.now());
    if (waitMs.count() > link_.ETH_QueryTimeout) return;
    sim_.advance(waitMs);
    feed(receiver);
  }

  void close() override { ++closeCount; }

  std::vector<std::string> payloadsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const TimedRequest& request : sent) {
      if (request.payload.rfind(prefix, 0) == 0) found.push_back(request.payload);
    }
    return found;
  }

  std::vector<TimedRequest> sent;
  // Requests for which this returns true never reach the controller.
  std::function<bool(const std::string& payload)> lose;
  int closeCount = 0;

 private:
  bool feed(FrameReceiver& receiver) {
    pending_ += sim_.takeOutput();
    while (!pending_.empty()) {
      const auto byte = static_cast<std::uint8_t>(pending_.front());
      pending_.erase(0, 1);
      if (receiver.decode_data_frame(byte) == 1) return true;
    }
    return false;
  }

  sim::Controller& sim_;
  const LinkState& link_;
  std::string pending_;
};

}  // namespace vkc::test
