// Each fault, in-process, frame by frame.
#include <gtest/gtest.h>

#include "sim/options.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

using std::chrono::milliseconds;

// Sends `count` "?DS" queries and returns which were answered (validly).
std::vector<bool> answered(SimFixture& f, int count) {
  std::vector<bool> out;
  // The sequence numbers restart at 0 in each call, and the clock never moves here, so an answer
  // that is held back counts as unanswered too.
  for (int i = 0; i < count; ++i) out.push_back(decode(f.send("?DS", 0, static_cast<std::uint16_t>(i))).valid);
  return out;
}

TEST(SimFaults, DropEveryNth) {
  SimFixture f;
  // The count goes on after a drop: of six requests, the third and the sixth get no answer.
  f.sim.faults().dropEveryNth = 3;
  EXPECT_EQ(answered(f, 6), (std::vector<bool>{true, true, false, true, true, false}));
}

TEST(SimFaults, DropWithProbabilityIsDeterministicUnderASeed) {
  auto run = [](std::uint32_t seed) {
    // A fresh controller for each run, so the pattern depends on the seed and not on what an
    // earlier run drew.
    Controller c(ControllerOptions{seed, true});
    c.faults().dropProbability = 0.5;
    std::string pattern;
    for (int i = 0; i < 64; ++i) {
      c.receive(frame("?DS", 0, static_cast<std::uint16_t>(i)));
      // Output is emptied after each request, which gives exactly one character per request.
      pattern += c.takeOutput().empty() ? '-' : 'x';
    }
    return pattern;
  };
  std::string a = run(7);
  EXPECT_EQ(a, run(7));
  EXPECT_NE(a, run(8));
  auto answeredCount = std::count(a.begin(), a.end(), 'x');
  // At 0.5 about 32 of 64 are answered, with a standard deviation of 4, so the bounds lie four
  // deviations away. With the seed fixed, the count is the same on every run.
  EXPECT_GT(answeredCount, 16);
  EXPECT_LT(answeredCount, 48);
}

TEST(SimFaults, BadCrcOnRepliesAndAcknowledgements) {
  SimFixture f;
  f.sim.faults().badCrcEveryNth = 1;
  Reply r = f.ask("?VI");
  EXPECT_FALSE(r.valid);  // the tool's receiver drops it
  // The frame is kept because an acknowledgement echoes the CRC of the request. The fault spoils
  // that echo, so the message still decodes as an acknowledgement but no longer matches what was
  // sent.
  std::string set = frame(psFloat(0x00020014, 1, 30.0f));
  f.sim.receive(set);
  Reply ack = decode(f.sim.takeOutput());
  ASSERT_TRUE(ack.ack);
  EXPECT_NE(ack.echoed, frameCrc(set));  // "Wrong CRC" for the tool
  f.sim.faults().clear();
  EXPECT_TRUE(f.ask("?VI").valid);
}

TEST(SimFaults, LateAnswerIsHeldBackUntilItsTime) {
  SimFixture f;
  f.sim.faults().replyDelay = milliseconds(250);
  f.sim.receive(frame("?VI"));
  EXPECT_EQ(f.sim.takeOutput(), "");
  // An empty output alone could mean a lost answer; a due time shows it is still pending.
  ASSERT_TRUE(f.sim.nextOutputDue().has_value());
  f.sim.advance(milliseconds(249));
  EXPECT_EQ(f.sim.takeOutput(), "");
  f.sim.advance(milliseconds(1));
  EXPECT_TRUE(decode(f.sim.takeOutput()).valid);
}

// A trickling line: one byte of the answers every 5 ms, the second answer only after the
// first, and the late answer's delay before the first byte.
TEST(SimFaults, TrickleSendsTheAnswersOneByteAtATimeInOrder) {
  SimFixture f;
  f.sim.faults().trickle = milliseconds(5);
  // Both requests are in before any byte is read, so the second answer has to queue behind the
  // first.
  f.sim.receive(frame("?VI", 0, 1));
  f.sim.receive(frame("?DS", 0, 2));
  std::string line;
  std::vector<std::size_t> bytesAt;  // what has arrived after each 5 ms
  // 40 steps of 5 ms leave room for 40 bytes, which must cover both answers.
  for (int step = 0; step < 40; ++step) {
    const std::string out = f.sim.takeOutput();
    EXPECT_LE(out.size(), 1u) << step;
    line += out;
    bytesAt.push_back(line.size());
    f.sim.advance(milliseconds(5));
  }
  const std::string first = line.substr(0, line.find('\r') + 1);
  const std::string second = line.substr(first.size());
  EXPECT_TRUE(decode(first).valid);
  EXPECT_EQ(decode(first).sequence, 1);
  EXPECT_TRUE(decode(second).valid);
  EXPECT_EQ(decode(second).sequence, 2);
  EXPECT_EQ(bytesAt.back(), first.size() + second.size());
  // Byte n arrives in step n - 1, counting from step 0, so the last byte of the first answer fixes
  // the pace without gaps.
  EXPECT_EQ(bytesAt[first.size() - 1], first.size());
  EXPECT_FALSE(f.sim.nextOutputDue().has_value());

  // The trickle stays on: the first byte comes at 100 ms and the second at 105 ms.
  f.sim.faults().replyDelay = milliseconds(100);
  f.sim.receive(frame("?DS", 0, 3));
  f.sim.advance(milliseconds(99));
  EXPECT_EQ(f.sim.takeOutput(), "");
  f.sim.advance(milliseconds(1));
  EXPECT_EQ(f.sim.takeOutput(), "!");
  f.sim.advance(milliseconds(4));
  EXPECT_EQ(f.sim.takeOutput(), "");
  f.sim.advance(milliseconds(1));
  EXPECT_EQ(f.sim.takeOutput(), "0");
}

TEST(SimFaults, TrickleIsAnOptionOfTheProgram) {
  const ParseResult r = parseOptions({"--trickle-ms", "5"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.faults.trickle, milliseconds(5));
  EXPECT_NE(parseOptions({"--trickle-ms", "x"}).error.find("--trickle-ms"), std::string::npos);
  EXPECT_NE(usageText().find("--trickle-ms"), std::string::npos);
}

TEST(SimFaults, ErrorAnswerToAChosenPrefix) {
  struct Case {
    std::string prefix;
    std::uint8_t code;
    std::string payload;
    std::string expected;  // "" = normal answer
  } cases[] = {
      {"?PR", 0x02, prPayload(0x00020014, 1), "+02"},
      {"PS", 0x05, psFloat(0x00020014, 1, 20.0f), "+05"},
      {"?PR", 0x02, "?VI", ""},
      {"?", 0x10, "?IF", "+10"},
  };
  for (const auto& c : cases) {
    SimFixture f;
    f.sim.faults().errorPrefix = c.prefix;
    f.sim.faults().errorCode = c.code;
    Reply r = f.ask(c.payload);
    if (c.expected.empty()) {
      // Validity is tested first because front() must not be called on empty data.
      EXPECT_TRUE(r.valid && r.data.front() != '+') << c.payload;
    } else {
      EXPECT_EQ(r.data, c.expected) << c.payload;
    }
  }
  // The table checks only the answers; this part checks that the refused write left the value at
  // 25.
  SimFixture f;
  f.sim.faults().errorPrefix = "PS";
  f.send(psFloat(0x00020014, 1, 20.0f));
  EXPECT_FLOAT_EQ(*f.sim.parameter(0x00020014, 1), 25.0f);  // refused, not applied
}

TEST(SimFaults, DisconnectAfterNRequestsOfAConnection) {
  SimFixture f;
  f.sim.faults().disconnectAfter = 3;
  EXPECT_EQ(answered(f, 2), (std::vector<bool>{true, true}));
  EXPECT_FALSE(f.sim.disconnectRequested());
  // The request that reaches the limit is itself left unanswered.
  EXPECT_EQ(f.send("?DS"), "");
  EXPECT_TRUE(f.sim.disconnectRequested());
  // A new connection clears the request to disconnect and starts a new count, so its first query
  // is answered.
  f.sim.connectionOpened();
  EXPECT_FALSE(f.sim.disconnectRequested());
  EXPECT_TRUE(f.ask("?DS").valid);
}

TEST(SimFaults, RebootNowIsSilentThenAnswersAtTheInitialSpeed) {
  SimFixture f;
  f.sim.setRebootTime(milliseconds(400));
  // 000F4240 is 1000000 in hex, so the 57600 expected at the end cannot be left over from this
  // command.
  f.send("CS000F4240", 255);
  f.sim.rebootNow();
  EXPECT_EQ(f.send("?IF"), "");
  f.sim.advance(milliseconds(401));
  EXPECT_TRUE(f.ask("?IF").valid);
  EXPECT_EQ(f.sim.serialSpeed(), 57600u);
}

}  // namespace
}  // namespace vkc::sim::test
