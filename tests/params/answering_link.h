#pragma once
// The in-process simulated controller with a few requests answered from a script: replies the
// simulated device never gives (limits of -1 to 100, an unknown value type, a reply too short
// to carry its fields) for otherwise live sessions.

#include <map>
#include <string>

#include "tests/support/scripted_link.h"
#include "tests/support/sim_frame_link.h"

namespace vkc::test {

class AnsweringLink : public FrameLink {
 public:
  explicit AnsweringLink(SimFrameLink& sim) : sim_(sim) {}

  void sendFrame(const RequestFrame& frame) override {
    const vkc::testing::SentFrame sent{std::string(frame.bytes.data(), frame.length)};
    const auto answer = answers.find(sent.payload());
    if (answer == answers.end()) {
      sim_.sendFrame(frame);
      return;
    }
    sim_.sent.push_back({sent.start(), sent.payload()});
    pending_ += vkc::testing::replyFrame(sent.address(), sent.sequence(), answer->second);
  }

  void receiveFrame(FrameReceiver& receiver) override {
    if (pending_.empty()) return sim_.receiveFrame(receiver);
    std::size_t used = 0;
    while (used < pending_.size()) {
      if (receiver.decode_data_frame(static_cast<std::uint8_t>(pending_[used++])) == 1) break;
    }
    pending_.erase(0, used);
  }

  void close() override {}

  // Request payload -> the reply's data; all requests are recorded in the simulated link's `sent`.
  std::map<std::string, std::string> answers;

 private:
  SimFrameLink& sim_;
  std::string pending_;
};

}  // namespace vkc::test
