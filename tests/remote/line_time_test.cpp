// A request line has a time budget: against a controller that answers late, the commands that
// ask it stop being carried out once the line has held the cycle for its time, and each of the
// remaining ones says so. Time passes only on the simulated controller's clock.
#include <gtest/gtest.h>

#include "remote/connection_commands.h"
#include "remote/remote_reply.h"
#include "tests/faults/sim_clock_link.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

using namespace std::chrono_literals;

const QString kRefused = RemoteCommands::kDefaultFailurePrefix + RemoteCommands::kLineTimeUsed;

struct LineTimeTest : ::testing::Test {
  LineTimeTest() {
    form.requests().setEthernetLink(&clockedLink);
    form.remoteCommands().setClock([this] { return std::chrono::duration_cast<std::chrono::milliseconds>(sim.now()); });
    h.connect();
  }

  // The sub-replies of `line`, and how many requests the controller received meanwhile.
  std::pair<QStringList, std::uint64_t> run(const QString& line) {
    const std::uint64_t before = sim.requestCount();
    RemoteReply reply;
    ProcessMessage(line, form.remoteCommands(), reply);
    const QString sent = QString::fromLatin1(reply.finish(connectionWord(form.link())).chopped(2));
    return {sent.mid(1).split(QLatin1Char('<')), sim.requestCount() - before};
  }

  static QString times(int n, const QString& subRequest) {
    QStringList line;
    for (int i = 0; i < n; ++i) line << subRequest;
    return line.join(QLatin1Char('<'));
  }

  Form1Harness h;
  Form1& form = h.form;
  sim::Controller& sim = h.sim;
  SimClockLink clockedLink{sim, form.link()};
};

TEST_F(LineTimeTest, ControllerRequestsStopWhenTheLineHasUsedItsTimeAndTheRestIsAnsweredSo) {
  struct Case {
    const char* name;
    QString subRequest;
    std::chrono::milliseconds delay;
    int carriedOut;
  };
  const Case cases[] = {
      // 0, 250, 500 and 750 ms have passed before the first four; 1000 ms before the fifth.
      {"metadata reads, answers 250 ms late", QStringLiteral("Read ZrComParameter|1000|1"), 250ms, 4},
      {"protection level reads, answers 250 ms late", QStringLiteral("JTAG RDP|Get RDP Level"), 250ms, 4},
      {"protection level reads, answers 400 ms late", QStringLiteral("JTAG RDP|Get RDP Level"), 400ms, 3},
      {"metadata reads, prompt answers", QStringLiteral("Read ZrComParameter|1000|1"), 0ms, 64},
  };
  for (const Case& c : cases) {
    sim.faults().replyDelay = c.delay;
    const sim::SimTime start = sim.now();
    const auto [subReplies, requests] = run(times(64, c.subRequest));
    ASSERT_EQ(subReplies.size(), 64) << c.name;
    EXPECT_EQ(requests, static_cast<std::uint64_t>(c.carriedOut)) << c.name;
    for (int i = 0; i < 64; ++i) {
      if (i < c.carriedOut) {
        EXPECT_FALSE(subReplies[i].startsWith(QStringLiteral("ERROR"))) << c.name << " #" << i << ": " << subReplies[i].toStdString();
      } else {
        EXPECT_EQ(subReplies[i], kRefused) << c.name << " #" << i;
      }
    }
    // The line ended with the last request it carried out.
    EXPECT_EQ(sim.now() - start, std::chrono::duration_cast<sim::SimTime>(c.delay * c.carriedOut)) << c.name;
    EXPECT_TRUE(form.link().gbServiceComOK) << c.name;
  }
}

TEST_F(LineTimeTest, EveryLineStartsWithTheWholeTimeAndCommandsWithoutTheControllerRunWhileItLasts) {
  sim.faults().replyDelay = 250ms;
  run(times(8, QStringLiteral("JTAG RDP|Get RDP Level")));

  // The next line is not charged for the one before.
  const QString mixed = QStringLiteral("Is Connected<") + times(5, QStringLiteral("Read ZrComParameter|1000|1")) +
                        QStringLiteral("<Is Connected<DSO|GET ALL DATA");
  const auto [subReplies, requests] = run(mixed);
  EXPECT_EQ(requests, 4u);
  ASSERT_EQ(subReplies.size(), 8);
  EXPECT_EQ(subReplies[0], QStringLiteral("OK"));
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(subReplies[i].startsWith(QStringLiteral("ERROR"))) << i;
  // A command the line no longer has time for is not run even when it would not ask the
  // controller: the line has held the cycle long enough.
  for (int i = 5; i <= 7; ++i) EXPECT_EQ(subReplies[i], kRefused) << i;
}

}  // namespace
}  // namespace vkc::test
