// The recorder ("?RS") and its record mode and id settings, frame by frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "sim/catalogue.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

using std::chrono::milliseconds;

// Asks for the recorder's write position, which is one past the newest sample: a fetch that starts
// there comes back empty. It is a 16-bit count that wraps to 0 after 65535, so differences have to
// be cast back to 16 bits.
std::uint16_t position(SimFixture& f) {
  Reply r = f.ask("?RSCC560100", 0, 0x1234, '#');
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(r.data.size(), 4u);
  return static_cast<std::uint16_t>(HexToUi(r.data.c_str()));
}

// One decoded chunk. next is the position to ask for in the following request, and more tells
// whether samples are left beyond it.
struct Fetch {
  std::uint16_t next = 0;
  bool more = false;
  std::vector<float> values;
};

// Reads samples of one channel from a given position. The answer is four digits of next position,
// two of more flag, four of count, then eight per float, so the values begin at offset 10.
Fetch fetch(SimFixture& f, unsigned channel, std::uint16_t from, unsigned count = 50) {
  Reply r = f.ask("?RSCC56" + hex2(channel) + "01" + hex4(from) + hex4(count), 0, 0x1234, '#');
  Fetch out;
  EXPECT_TRUE(r.valid);
  // The fatal ASSERT macros do not compile in a function that returns a value, so the failure is
  // recorded and an empty chunk returned. Its more flag is false, which also ends a caller's loop.
  if (r.data.size() < 10) {
    ADD_FAILURE() << "short answer " << r.data;
    return out;
  }
  out.next = static_cast<std::uint16_t>(HexToUi(r.data.c_str()));
  out.more = HexToUc(r.data.c_str() + 4) == 1;
  const unsigned n = HexToUi(r.data.c_str() + 6);
  EXPECT_EQ(r.data.size(), 10u + 8u * n);
  // The second condition stops at the end of the data if the announced count is larger than what
  // was delivered.
  for (unsigned j = 0; j < n && 10 + 8 * j + 8 <= r.data.size(); ++j) out.values.push_back(HexToFloat(r.data.c_str() + 10 + 8 * j));
  return out;
}

TEST(SimRecorder, SamplesAtTheControlSpeedOfChannel1) {
  struct Case {
    int speed;
    int deviceType;  // 0: leave the simulator's own
    int perSecond;
  } cases[] = {{0, 0, 10}, {2, 0, 1}, {1, 1122, 80}, {1, 4412, 90}};
  for (const auto& c : cases) {
    SimFixture f;
    if (c.deviceType) f.sim.setParameter(pid::kDeviceType, 1, c.deviceType);
    f.sim.setParameter(pid::kControlSpeed, 1, c.speed);
    f.sim.advance(milliseconds(100));
    const std::uint16_t start = position(f);
    f.sim.advance(milliseconds(10000));
    // The 16-bit cast keeps the difference right across a wrap: from 65530 to 4 it gives 10.
    // Starting from a measured position leaves out the samples taken during the first 100 ms.
    const int taken = static_cast<std::uint16_t>(position(f) - start);
    EXPECT_NEAR(taken, 10 * c.perSecond, 1) << "speed " << c.speed << " type " << c.deviceType;
  }
}

TEST(SimRecorder, ServesEachChannelInChunksOfFiftyWithMoreDataFlag) {
  SimFixture f;
  f.sim.setParameter(pid::kControlSpeed, 1, 1);  // 80/s
  f.sim.advance(milliseconds(2000));
  const std::uint16_t end = position(f);
  ASSERT_GT(end, 120);
  // Two seconds at 80 per second give about 160 samples. Going back 120 from the end makes the
  // chunk sizes predictable.
  const std::uint16_t from = static_cast<std::uint16_t>(end - 120);

  std::vector<float> all;
  std::uint16_t at = from;
  int requests = 0;
  // The loop goes by the more flag, as a tool would. It has to be true after the first two chunks
  // of 50 and false after the last 20, or the count of three requests is wrong.
  for (bool more = true; more; ++requests) {
    Fetch c = fetch(f, 1, at);
    EXPECT_LE(c.values.size(), 50u);
    EXPECT_EQ(c.next, static_cast<std::uint16_t>(at + c.values.size()));
    all.insert(all.end(), c.values.begin(), c.values.end());
    at = c.next;
    more = c.more;
  }
  EXPECT_EQ(requests, 3);  // 50 + 50 + 20
  EXPECT_EQ(all.size(), 120u);
  EXPECT_EQ(at, end);
  // Object temperature of a device at rest: a plausible room temperature, no gaps.
  for (float v : all) EXPECT_TRUE(v > 0.0f && v < 60.0f) << v;

  // Nothing new: an empty answer without more data.
  Fetch none = fetch(f, 4, end);
  EXPECT_TRUE(none.values.empty());
  EXPECT_FALSE(none.more);
  EXPECT_EQ(none.next, end);

  // A smaller count is honoured.
  EXPECT_EQ(fetch(f, 2, from, 7).values.size(), 7u);
}

TEST(SimRecorder, ChannelsOfOneSampleComeFromTheSameMoment) {
  SimFixture f;
  f.sim.setParameter(pid::kTargetTemp, 2, 60.0);
  f.sim.setParameter(pid::kOutputEnable, 2, 1);
  f.sim.advance(milliseconds(5000));
  const std::uint16_t end = position(f);
  const std::uint16_t from = static_cast<std::uint16_t>(end - 10);
  // Both fetches start at the same position with no simulated time passing in between, so equal
  // indices belong to the same sample.
  Fetch ch4 = fetch(f, 4, from);
  Fetch ch5 = fetch(f, 5, from);
  ASSERT_EQ(ch4.values.size(), 10u);
  ASSERT_EQ(ch5.values.size(), 10u);
  EXPECT_GT(std::fabs(ch5.values.back()), 0.0f);  // channel 2 drives current to heat
}

TEST(SimRecorder, OverwrittenPositionSkipsToTheOldestKept) {
  SimFixture f;
  f.sim.setParameter(pid::kControlSpeed, 1, 1);
  f.sim.advance(milliseconds(60000));  // 4800 samples: more than the ring holds
  const std::uint16_t end = position(f);
  // Position 0 has been overwritten. The answer holds no values but sets the more flag and names
  // the oldest position still kept, so the reader has to ask again from there.
  Fetch c = fetch(f, 1, 0);
  EXPECT_TRUE(c.values.empty());
  EXPECT_TRUE(c.more);
  EXPECT_EQ(c.next, static_cast<std::uint16_t>(end - Recorder::kCapacity));
  EXPECT_EQ(fetch(f, 1, c.next).values.size(), 50u);
}

TEST(SimRecorder, PositionWrapsAt65536) {
  SimFixture f;
  f.sim.setParameter(pid::kControlSpeed, 1, 1);
  f.sim.advance(milliseconds(830000));  // 66,400 samples at 80/s
  const std::uint16_t end = position(f);
  // 66,400 samples less 65,536 leave a position of about 864, so a small number here shows that
  // the counter has wrapped and recording went on.
  EXPECT_LT(end, 2000);
  const std::uint16_t from = static_cast<std::uint16_t>(end - 60);
  Fetch a = fetch(f, 1, from);
  EXPECT_EQ(a.values.size(), 50u);
  Fetch b = fetch(f, 1, a.next);
  EXPECT_EQ(b.values.size(), 10u);
  EXPECT_EQ(b.next, end);
}

TEST(SimRecorder, RecordModeAndIdAreWrittenAndReadBack) {
  SimFixture f;
  EXPECT_TRUE(f.ask("VSCC550100000003").ack);
  EXPECT_TRUE(f.ask("VSCC54010000BEEF").ack);
  EXPECT_EQ(f.ask("?VRCC5501").data, "00000003");
  EXPECT_EQ(f.ask("?VRCC5401").data, "0000BEEF");
  // Reading the recorder directly shows that the setting reached it and was not just echoed by the
  // protocol layer.
  EXPECT_EQ(f.sim.device().recorder().recordMode, 3u);
}

TEST(SimRecorder, MalformedRequestsAreRefused) {
  // The frames themselves are intact, so a refusal must be an error answer and not silence. The
  // list has missing, short and overlong fields, a non-hex digit, channels 0 and 7, and instance 2
  // of settings that have just one.
  const char* bad[] = {"?RS",           "?RSCC5601",         "?RSCC560102",        "?RSCC560700",
                       "?RSCC560000",   "?RSCC57010",        "?RSCC5701010000032", "?RSCC560101000G0032",
                       "?RSCC5601010000003", "?RSCC560100000000032", "VSCC550200000001", "?VRCC5502"};
  for (const char* p : bad) {
    SimFixture f;
    std::string out = f.send(p);
    ASSERT_FALSE(out.empty()) << p;
    Reply r = decode(out);
    EXPECT_TRUE(r.valid && !r.ack && r.data.starts_with("+")) << p << " -> " << out;
  }
}

}  // namespace
}  // namespace vkc::sim::test
