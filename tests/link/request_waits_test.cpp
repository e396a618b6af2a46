// The request layer's USB waits on a simulated clock: a pause ends as soon as bytes arrive, and
// a controller that does not answer costs the same waiting time whether it stays silent or
// sends bytes that never make its answer.

#include "link/request_layer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scripted_link.h"

namespace vkc {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using testing::acknowledgement;
using testing::replyFrame;
using testing::SentFrame;

// Bytes from the controller and the time they reach the computer.
struct Arrival {
  microseconds at;
  std::string bytes;
};

// A USB link on a simulated clock: a send schedules what the controller sends back, and a wait
// for bytes moves the clock to the next arrival, or by the whole wait when none falls in it.
class ClockedLink : public FrameLink {
 public:
  // What arrives, and when, after `frame` was sent at `now`.
  using Responder = std::function<std::vector<Arrival>(const SentFrame& frame, microseconds now)>;

  ClockedLink(microseconds& clock, Responder responder) : clock_(clock), responder_(std::move(responder)) {}

  void sendFrame(const RequestFrame& frame) override {
    sent.push_back(SentFrame{std::string(frame.bytes.data(), frame.length)});
    for (Arrival& arrival : responder_(sent.back(), clock_)) arrivals_.push_back(std::move(arrival));
    std::stable_sort(arrivals_.begin(), arrivals_.end(), [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
  }

  void receiveFrame(FrameReceiver& receiver) override {
    while (!arrivals_.empty() && arrivals_.front().at <= clock_) {
      std::string& bytes = arrivals_.front().bytes;
      std::size_t used = 0;
      bool complete = false;
      while (used < bytes.size() && !complete) complete = receiver.decode_data_frame(static_cast<std::uint8_t>(bytes[used++])) == 1;
      bytes.erase(0, used);
      if (bytes.empty()) arrivals_.pop_front();
      if (complete) return;
    }
  }

  bool waitForBytes(microseconds limit) override {
    if (!arrivals_.empty() && arrivals_.front().at <= clock_ + limit) {
      clock_ = std::max(clock_, arrivals_.front().at);
      return true;
    }
    clock_ += limit;
    return false;
  }

  void close() override {}

  std::vector<SentFrame> sent;

 private:
  microseconds& clock_;
  Responder responder_;
  std::deque<Arrival> arrivals_;
};

// Pauses on the same clock, reporting them as the real-time sleeper does: a pause that ends
// early by the time it lasted, one that runs out by its length.
class ClockSleeper : public Sleeper {
 public:
  explicit ClockSleeper(microseconds& clock) : clock_(clock) {}
  void sleepMs(unsigned milliseconds) override { clock_ += std::chrono::milliseconds(milliseconds); }
  microseconds pauseForBytes(FrameLink& link, microseconds limit) override {
    ++pauses;
    const microseconds start = clock_;
    if (!link.waitForBytes(limit)) return limit;
    return std::clamp(clock_ - start, microseconds(1), limit);
  }
  int pauses = 0;

 private:
  microseconds& clock_;
};

// A byte that starts no message, every `every` for `during` after the send.
std::vector<Arrival> noise(microseconds now, microseconds every, microseconds during) {
  std::vector<Arrival> bytes;
  for (microseconds at = now + every; at <= now + during; at += every) bytes.push_back({at, "x"});
  return bytes;
}

struct Case {
  const char* name;
  bool isSet;
  ClockedLink::Responder responder;
  bool succeeds;
  microseconds took;  // on the simulated clock
  std::size_t sends;
  int pauses;  // -1: not counted
};

TEST(RequestLayerWaits, EndWhenTheAnswerArrivesAndKeepTheirLengthWithoutOne) {
  const Case cases[] = {
      {"query answered after 0.3 ms", false,
       [](const SentFrame& f, microseconds now) {
         return std::vector<Arrival>{{now + 300us, replyFrame(f.address(), f.sequence(), "02000035")}};
       },
       true, 300us, 1, 1},
      {"set acknowledged after 0.4 ms", true,
       [](const SentFrame& f, microseconds now) {
         return std::vector<Arrival>{{now + 400us, acknowledgement(f.address(), f.sequence(), f.crc())}};
       },
       true, 400us, 1, 1},
      {"answer in two pieces, the second after 0.7 ms", false,
       [](const SentFrame& f, microseconds now) {
         const std::string reply = replyFrame(f.address(), f.sequence(), "02000035");
         return std::vector<Arrival>{{now + 200us, reply.substr(0, 9)}, {now + 700us, reply.substr(9)}};
       },
       true, 700us, 1, 2},
      {"a late answer of an earlier request, then the own one after 2.5 ms", false,
       [](const SentFrame& f, microseconds now) {
         return std::vector<Arrival>{{now + 500us, replyFrame(f.address(), static_cast<std::uint16_t>(f.sequence() - 1), "OLD")},
                                     {now + 2500us, replyFrame(f.address(), f.sequence(), "NEW")}};
       },
       true, 2500us, 1, 3},
      {"silent controller, query", false, [](const SentFrame&, microseconds) { return std::vector<Arrival>{}; }, false,
       900ms, 3, 900},
      {"silent controller, set", true, [](const SentFrame&, microseconds) { return std::vector<Arrival>{}; }, false,
       900ms, 3, 900},
      {"controller sending noise for 250 ms after each send", false,
       // each send: 2500 pauses ended by a byte after 0.1 ms, then 50 full ones
       [](const SentFrame&, microseconds now) { return noise(now, 100us, 250ms); }, false, 900ms, 3, 3 * 2550},
      {"controller sending noise into the next send's wait", true,
       [](const SentFrame&, microseconds now) { return noise(now, 70us, 400ms); }, false, 900ms, 3, -1},
  };
  for (const Case& c : cases) {
    microseconds clock{0};
    LinkState state;
    ClockSleeper sleeper(clock);
    RequestLayer requests(state, sleeper);
    ClockedLink usb(clock, c.responder);
    requests.setUsbLink(&usb);
    state.FTDI_Connected = true;
    requests.CommSetTimeout(STimeout_Normal);

    const bool succeeded = c.isSet ? requests.Service_Set(0, 2, "RS") == kSetSuccess : !requests.Service_Query(0, 3, "?VI");
    EXPECT_EQ(succeeded, c.succeeds) << c.name;
    EXPECT_EQ(clock, c.took) << c.name;
    EXPECT_EQ(usb.sent.size(), c.sends) << c.name;
    if (c.pauses >= 0) {
      EXPECT_EQ(sleeper.pauses, c.pauses) << c.name;
    }
  }
}

}  // namespace
}  // namespace vkc
