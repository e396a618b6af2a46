// The link's outages on a simulated clock, and the event list made from the message log.

#include <gtest/gtest.h>

#include "app/link_outages.h"
#include "controls/control.h"
#include "journal/event_list.h"

namespace vkc {
namespace {

// The function from clock() captures this, so the struct must outlive the object that was given it
// and must not be moved meanwhile. Changing now takes effect at the next reading of the clock.
struct SimulatedClock {
  QDateTime now{QDate(2027, 1, 4), QTime(13, 52, 10)};
  std::function<QDateTime()> clock() {
    return [this] { return now; };
  }
};

TEST(LinkOutages, ALostLinkAndItsReturnAreToldWithTheOutagesLength) {
  SimulatedClock time;
  LinkOutages outages(time.clock());
  EXPECT_EQ(outages.observe(false), std::nullopt) << "nothing is lost before the first connection";
  EXPECT_EQ(outages.goneSince(), std::nullopt);
  EXPECT_EQ(outages.observe(true), std::nullopt) << "the first connection regains nothing";
  EXPECT_EQ(outages.observe(true), std::nullopt);

  EXPECT_EQ(outages.observe(false), QStringLiteral("Link lost at 13:52:10"));
  EXPECT_EQ(outages.goneSince(), time.now);
  // The outage runs for 20 s + 30 s = 50 s, which takes 13:52:10 to 13:53:00. The repeated loss in
  // between is neither told again nor taken as a new start.
  time.now = time.now.addSecs(20);
  EXPECT_EQ(outages.observe(false), std::nullopt);
  time.now = time.now.addSecs(30);
  EXPECT_EQ(outages.observe(true), QStringLiteral("Link regained at 13:53:00 after an outage of 50 s"));
  EXPECT_EQ(outages.goneSince(), std::nullopt);
}

TEST(LinkOutages, DurationsReadAsSecondsMinutesAndHours) {
  // Smaller units stay even when they are zero, so 3600 reads "1 h 0 min 0 s"; 3725 is 3600 + 2 *
  // 60 + 5.
  const std::pair<qint64, const char*> cases[] = {
      {0, "0 s"}, {59, "59 s"}, {60, "1 min 0 s"}, {125, "2 min 5 s"}, {3600, "1 h 0 min 0 s"}, {3725, "1 h 2 min 5 s"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(outageDurationText(seconds), QLatin1String(text)) << seconds;
}

TEST(EventList, ShowsBoxesAndEventsNewestLastAndKeepsTheNewestThousand) {
  SimulatedClock time;
  MessageLog log(time.clock());
  // Recorded before the list exists, so the EventList has to take up what the log already holds.
  // The line break becomes a space, which keeps one entry on one line.
  log.recordBox(QStringLiteral("Early box\nsecond line"));
  Control list(ControlKind::ListBox, QStringLiteral("listBox_Events"));
  EventList events(log, list);
  ASSERT_EQ(list.items(), QStringList{"2027-01-04 13:52:10  Early box second line"});

  log.recordStatus(QStringLiteral("Writing Parameter"));  // passing status texts stay out
  EXPECT_EQ(list.items().size(), 1);
  // One box and 1000 events make 1001 entries, so the box drops out and "event 1" comes first.
  // 1000 s are 16 min 40 s, which takes 13:52:10 to 14:08:50.
  for (int i = 1; i <= 1000; ++i) {
    time.now = time.now.addSecs(1);
    log.recordEvent(QStringLiteral("event %1").arg(i));
  }
  ASSERT_EQ(list.items().size(), 1000);
  EXPECT_TRUE(list.items().first().endsWith(QStringLiteral("  event 1")));
  EXPECT_EQ(list.items().last(), QStringLiteral("2027-01-04 14:08:50  event 1000"));
}

}  // namespace
}  // namespace vkc
