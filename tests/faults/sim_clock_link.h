#pragma once
// The in-process simulated controller behind a link that behaves as the Ethernet link does, on
// the controller's manual clock: a request waits for its answer up to the receive time-out of
// the current time-out mode, and a receive that completes nothing in that time, or a
// connection the controller closed, runs the link's broken-connection handling. Time passes
// only on the controller's clock, so a time-out costs no wall time. Each time the link is
// opened again after a close the controller sees a new connection, so nothing the old one left
// (a late answer) reaches the new one.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "link/frame_link.h"
#include "link/link_state.h"
#include "link/sleeper.h"
#include "sim/controller.h"

namespace vkc::test {

// The tool's pauses pass on the controller's clock.
class SimClockSleeper : public Sleeper {
 public:
  explicit SimClockSleeper(sim::Controller& sim) : sim_(sim) {}
  void sleepMs(unsigned milliseconds) override { sim_.advance(std::chrono::milliseconds(milliseconds)); }
  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point() + std::chrono::hours(1) + sim_.now();
  }

 private:
  sim::Controller& sim_;
};

class SimClockLink : public FrameLink {
 public:
  SimClockLink(sim::Controller& sim, const LinkState& link) : sim_(sim), link_(link) {}

  // What a broken connection runs (`CommError`), as the Ethernet link is given it.
  void setCommError(std::function<void()> commError) { commError_ = std::move(commError); }

  void sendFrame(const RequestFrame& frame) override {
    if (closed_) {
      sim_.connectionOpened();
      pending_.clear();
      closed_ = false;
    }
    sim_.receive(std::string_view(frame.bytes.data(), frame.length));
  }

  void receiveFrame(FrameReceiver& receiver) override {
    using std::chrono::milliseconds;
    const sim::SimTime deadline = sim_.now() + std::chrono::duration_cast<sim::SimTime>(milliseconds(link_.ETH_QueryTimeout));
    while (!closed_ && !sim_.disconnectRequested()) {
      if (deliver(receiver)) return;
      const std::optional<sim::SimTime> due = sim_.nextOutputDue();
      if (!due || *due > deadline) break;
      sim_.advance(std::chrono::ceil<milliseconds>(*due - sim_.now()));
    }
    // Nothing came in time: the whole time-out has passed. A connection the controller closed
    // is noticed at once instead.
    if (!sim_.disconnectRequested() && sim_.now() < deadline) {
      sim_.advance(std::chrono::ceil<milliseconds>(deadline - sim_.now()));
    }
    if (commError_) commError_();
  }

  void close() override {
    closed_ = true;
    pending_.clear();
  }

 private:
  // Gives the answers due now to the receiver; true when one completed a message. The rest of
  // that read belongs to no outstanding request and is dropped, as on the Ethernet link.
  bool deliver(FrameReceiver& receiver) {
    pending_ += sim_.takeOutput();
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      if (receiver.decode_data_frame(static_cast<std::uint8_t>(pending_[i])) == 1) {
        pending_.clear();
        return true;
      }
    }
    pending_.clear();
    return false;
  }

  sim::Controller& sim_;
  const LinkState& link_;
  std::function<void()> commError_;
  std::string pending_;
  bool closed_ = true;
};

}  // namespace vkc::test
