// The message log keeps box and status texts with their times for a reader without a window:
// bounded, in order, each status change once.

#include <gtest/gtest.h>

#include <vector>

#include "controls/message_log.h"

namespace vkc {
namespace {

QDateTime at(int second) { return QDateTime(QDate(2027, 1, 4), QTime(15, 0, second)); }

TEST(MessageLog, KeepsEachStatusChangeOnceAndNotTheBoxTextItEchoes) {
  int second = 0;
  MessageLog log([&second] { return at(second++); });
  std::vector<QString> heard;
  log.addListener([&heard](const LoggedMessage& m) { heard.push_back(m.text); });
  log.recordStatus(QStringLiteral("Scanning USB"));
  log.recordStatus(QStringLiteral("Scanning USB"));  // the panel colour changed, not the text
  log.recordBox(QStringLiteral("Error: Read Configuration Error"));
  log.recordStatus(QStringLiteral("Error: Read Configuration Error"));  // an unattended box on the status line
  log.recordStatus(QString());
  log.recordStatus(QStringLiteral("Connected"));
  log.recordBox(QStringLiteral("Error: Read Configuration Error"));  // a second box is a second event
  log.recordStatus(QStringLiteral("Scanning USB"));

  const auto& entries = log.entries();
  ASSERT_EQ(entries.size(), 5u);
  const MessageKind kinds[] = {MessageKind::Status, MessageKind::Box, MessageKind::Status, MessageKind::Box,
                               MessageKind::Status};
  const char* texts[] = {"Scanning USB", "Error: Read Configuration Error", "Connected",
                         "Error: Read Configuration Error", "Scanning USB"};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].kind, kinds[i]);
    EXPECT_EQ(entries[i].text, QLatin1String(texts[i]));
    EXPECT_EQ(entries[i].sequence, i + 1);
    EXPECT_EQ(heard[i], entries[i].text);
  }
  EXPECT_EQ(entries[0].time, at(0));
  EXPECT_EQ(entries[4].time, at(4));
}

TEST(MessageLog, AFullLogDropsItsOldestTexts) {
  MessageLog log;
  const std::size_t total = MessageLog::kCapacity + 7;
  for (std::size_t i = 1; i <= total; ++i) log.recordBox(QString::number(i));
  ASSERT_EQ(log.entries().size(), MessageLog::kCapacity);
  EXPECT_EQ(log.entries().front().text, QString::number(8));
  EXPECT_EQ(log.entries().front().sequence, 8u);
  EXPECT_EQ(log.entries().back().sequence, total);
}

}  // namespace
}  // namespace vkc
