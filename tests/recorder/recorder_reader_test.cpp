// The recorder step over a scripted controller: the position first, then every channel
// drained in queries of up to 50 values while more data waits, failures and connection loss.
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <memory>

#include "feature/request_flags.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "recorder/recorder_reader.h"
#include "sim/catalogue.h"
#include "sim/controller.h"
#include "tests/faults/sim_clock_link.h"
#include "tests/support/scripted_link.h"

namespace vkc {
namespace {

using testing::SentFrame;

std::string hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

// A recorder holding every sample up to `end` (exclusive); sample id i of channel k is i + k / 10.
struct FakeRecorder {
  std::uint16_t end = 0;
  bool fail = false;
  // A hostile (or broken) recorder: says more data waits in every answer. It stops answering
  // after a while, so that a reader that keeps asking fails its test instead of hanging it.
  bool alwaysMore = false;
  int answers = 0;

  std::string answer(const SentFrame& f) {
    if (fail || (alwaysMore && ++answers > 1000)) return {};
    const std::string p = f.payload();
    if (p == "?RSCC560100") return testing::replyFrame(f.address(), f.sequence(), hex(end, 4));
    const unsigned channel = HexToUc(p.data() + 7);
    const auto from = static_cast<std::uint16_t>(HexToUi(p.data() + 11));
    const unsigned count = HexToUi(p.data() + 15);
    const unsigned n = std::min<unsigned>(count, static_cast<std::uint16_t>(end - from));
    const auto next = static_cast<std::uint16_t>(from + n);
    std::string data = hex(next, 4) + (next != end || alwaysMore ? "01" : "00") + hex(n, 4);
    for (unsigned j = 0; j < n; ++j) {
      char buf[8];
      AddFloatHex(buf, static_cast<float>(static_cast<std::uint16_t>(from + j)) + static_cast<float>(channel) / 10.0f);
      data.append(buf, 8);
    }
    return testing::replyFrame(f.address(), f.sequence(), data);
  }
};

struct ReaderFixture {
  LinkState link;
  RequestFlags flags;
  testing::CountingSleeper sleeper;
  RequestLayer requests{link, sleeper};
  FakeRecorder device;
  // Each answer takes this long on the fixture's clock.
  qint64 msPerAnswer = 0;
  testing::ScriptedLink ethernet{[this](const SentFrame& f, int) {
    now += msPerAnswer;
    return device.answer(f);
  }};
  qint64 now = 1'700'000'000'000;
  std::unique_ptr<RecorderCache> cache = std::make_unique<RecorderCache>([this] { return now; });
  QStringList debug;
  int lossRows = 0;
  int logCalls = 0;
  int shownPoints = -1;
  RecorderReader reader{*cache, requests, link, flags,
                        RecorderReader::Hooks{[] { return 0.1; }, {}, [this](int n) { shownPoints = n; },
                                              [this] { ++logCalls; }, [this] { ++lossRows; },
                                              [this](const QString& line) { debug << line; },
                                              [this] { return std::chrono::milliseconds(now); }}};

  ReaderFixture() {
    requests.setEthernetLink(&ethernet);
    link.ConETH = true;
    link.FTDI_Connected = true;
    link.gbServiceComOK = true;
    link.gbBootloaderComOK = true;
    link.ServiceSWAddress = 3;
    requests.CommSetTimeout(STimeout_Normal);
  }

  std::vector<std::string> step() {
    const std::size_t before = ethernet.sent.size();
    reader.DSO_Run();
    std::vector<std::string> payloads;
    for (std::size_t i = before; i < ethernet.sent.size(); ++i) payloads.push_back(ethernet.sent[i].payload());
    return payloads;
  }
};

TEST(RecorderReader, FirstStepReadsThePositionAndFetchesNothing) {
  ReaderFixture f;
  f.device.end = 0x1234;
  EXPECT_EQ(f.step(), std::vector<std::string>{"?RSCC560100"});
  EXPECT_EQ(f.ethernet.sent[0].start(), '#');  // a control query
  EXPECT_EQ(f.ethernet.sent[0].address(), 3);
  EXPECT_EQ(f.reader.status(), 1);
  EXPECT_EQ(f.cache->WritePos(), 0);
  EXPECT_EQ(f.logCalls, 0);

  // The next step fetches only what was recorded since.
  f.device.end = 0x1236;
  const auto sent = f.step();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[0], "?RSCC56010112340032");
  EXPECT_EQ(sent[5], "?RSCC56060112340032");
  EXPECT_EQ(f.cache->WritePos(), 2);
  EXPECT_EQ(f.cache->point(0).Id, 0x1234);
  EXPECT_FLOAT_EQ(f.cache->point(1).Value[5], static_cast<float>(0x1235) + 0.6f);
  EXPECT_EQ(f.logCalls, 1);
}

TEST(RecorderReader, MoreDataIsFetchedInTheSameStepAndSixChannelsMakeOnePoint) {
  ReaderFixture f;
  f.device.end = 65500;
  f.step();
  f.device.end = static_cast<std::uint16_t>(65500 + 120);  // across the id wrap
  const auto sent = f.step();
  ASSERT_EQ(sent.size(), 18u);  // 50 + 50 + 20 for each channel
  EXPECT_EQ(sent[0], "?RSCC5601" "01" "FFDC" "0032");
  EXPECT_EQ(sent[1], "?RSCC5601" "01" "000E" "0032");
  EXPECT_EQ(sent[2], "?RSCC5601" "01" "0040" "0032");
  EXPECT_EQ(sent[3], "?RSCC5602" "01" "FFDC" "0032");
  EXPECT_EQ(f.cache->WritePos(), 120);
  EXPECT_EQ(f.cache->point(35).Id, 65535);
  EXPECT_EQ(f.cache->point(36).Id, 0);
  // The first fetch set the time base: every point is fully set.
  EXPECT_EQ(f.shownPoints, 120);
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(f.cache->point(i).fullySet()) << i;
}

TEST(RecorderReader, AStepEndsWhateverTheMoreByteSaysAndTheNextGoesOnWhereItStopped) {
  struct Case {
    const char* name;
    bool alwaysMore;
    std::uint16_t backlog;
    qint64 msPerAnswer;
    std::vector<std::size_t> queriesPerChannel;
  };
  const auto limit = static_cast<std::size_t>(RecorderReader::kMaxQueriesPerChannel);
  const Case cases[] = {
      {"more byte always 01, no data, prompt answers", true, 0, 0, std::vector<std::size_t>(6, limit)},
      {"a backlog of 2000 samples, prompt answers", false, 2000, 0, std::vector<std::size_t>(6, limit)},
      // 50, 100, ..., 250 ms after the fifth query of channel 1: the others get one each.
      {"more byte always 01, 50 ms an answer", true, 0, 50, {5, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    ReaderFixture f;
    f.device.end = 1000;
    f.step();
    f.device.end = static_cast<std::uint16_t>(1000 + c.backlog);
    f.device.alwaysMore = c.alwaysMore;
    f.msPerAnswer = c.msPerAnswer;
    const auto sent = f.step();
    std::vector<std::size_t> perChannel(6, 0);
    for (const std::string& payload : sent) ++perChannel[HexToUc(payload.data() + 7) - 1];
    EXPECT_EQ(perChannel, c.queriesPerChannel) << c.name;
    // Not a failure: the reader stays on and goes on from where each channel stopped.
    EXPECT_EQ(f.reader.status(), 1) << c.name;
    EXPECT_TRUE(f.debug.isEmpty()) << c.name;
    const auto next = f.step();
    ASSERT_FALSE(next.empty()) << c.name;
    const unsigned from = HexToUi(next[0].data() + 11);
    EXPECT_EQ(from, c.alwaysMore ? 1000u : 1000u + 50u * limit) << c.name;
  }
}

// A controller that sends its answers one byte every 5 ms delivers 50 samples in about 2 s
// while it records 180 more: draining it "while more data waits" would never end.
TEST(RecorderReader, AStepOnATricklingControllerEndsAfterOneQueryOfEachChannel) {
  sim::Controller sim{sim::ControllerOptions{1, true}};
  sim.setParameter(sim::pid::kDeviceType, 1, 4412);
  sim.setParameter(sim::pid::kControlSpeed, 1, 1);  // 90 samples a second
  // Should the step not end, the broken connection ends it, and the test shows it.
  sim.faults().disconnectAfter = 200;
  LinkState link;
  link.ConETH = true;
  link.FTDI_Connected = true;
  link.gbServiceComOK = true;
  link.ServiceSWAddress = sim.address();
  testing::CountingSleeper sleeper;
  RequestLayer requests{link, sleeper};
  requests.CommSetTimeout(STimeout_Normal);
  test::SimClockLink clocked{sim, link};
  clocked.setCommError([&requests] { requests.CommError(); });
  requests.setEthernetLink(&clocked);
  RequestFlags flags;
  RecorderCache cache([&sim] { return std::chrono::duration_cast<std::chrono::milliseconds>(sim.now()).count(); });
  RecorderReader::Hooks hooks;
  hooks.now = [&sim] { return std::chrono::duration_cast<std::chrono::milliseconds>(sim.now()); };
  RecorderReader reader(cache, requests, link, flags, hooks);

  reader.DSO_Run();  // the position
  sim.advance(std::chrono::seconds(1));
  sim.faults().trickle = std::chrono::milliseconds(5);
  for (int step = 0; step < 3; ++step) {
    const std::uint64_t before = sim.requestCount();
    const sim::SimTime start = sim.now();
    reader.DSO_Run();
    ASSERT_EQ(reader.status(), 1) << step;
    EXPECT_EQ(sim.requestCount() - before, 6u) << step;
    // six answers of 50 samples, 412 bytes each
    EXPECT_LT(sim.now() - start, std::chrono::seconds(13)) << step;
  }
  EXPECT_GT(cache.WritePos(), 100);
}

TEST(RecorderReader, FailedQueryDropsTheLinkAndStartsOver) {
  ReaderFixture f;
  f.device.end = 10;
  f.step();
  f.device.end = 20;
  f.device.fail = true;
  f.step();
  EXPECT_EQ(f.reader.status(), 0);
  EXPECT_FALSE(f.link.gbServiceComOK);  // the communication-error handling ran
  EXPECT_TRUE(f.debug.contains(QStringLiteral("Exception in DSO")));
  EXPECT_EQ(f.logCalls, 0);
}

TEST(RecorderReader, ConnectionLossClearsOnceAndLogsEveryStep) {
  ReaderFixture f;
  f.device.end = 10;
  f.step();
  f.device.end = 30;
  f.step();
  ASSERT_EQ(f.cache->WritePos(), 20);

  f.link.gbServiceComOK = false;
  EXPECT_TRUE(f.step().empty());
  EXPECT_EQ(f.cache->WritePos(), 0);
  EXPECT_EQ(f.lossRows, 1);
  // Not cleared again: what arrives in between (nothing can, but a test can put it) stays.
  f.cache->DSO_AddDataPointToCache(0, 1, 1.0f);
  f.step();
  EXPECT_EQ(f.cache->WritePos(), 1);
  EXPECT_EQ(f.lossRows, 2);

  // Reconnected: the position again, then new samples on a new time base.
  f.link.gbServiceComOK = true;
  f.device.end = 40;
  EXPECT_EQ(f.step(), std::vector<std::string>{"?RSCC560100"});
  f.device.end = 45;
  f.step();
  EXPECT_EQ(f.cache->point(1).Id, 40);
}

TEST(RecorderReader, NothingHappensWhileAFirmwareUpdateIsRequested) {
  ReaderFixture f;
  f.device.end = 10;
  f.step();
  f.device.end = 30;
  f.flags.gbButton_Bootloader = true;
  EXPECT_TRUE(f.step().empty());
  f.link.gbServiceComOK = false;
  f.cache->DSO_AddDataPointToCache(0, 1, 1.0f);
  EXPECT_TRUE(f.step().empty());
  EXPECT_EQ(f.cache->WritePos(), 1);  // not cleared
  EXPECT_EQ(f.lossRows, 0);
  EXPECT_EQ(f.reader.status(), 0);
}

}  // namespace
}  // namespace vkc
