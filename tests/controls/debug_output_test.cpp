// The debug box: what it holds, its cap, and how each new line reaches the window.

#include <gtest/gtest.h>

#include <QStringList>

#include "controls/control_model.h"
#include "controls/debug_output.h"

namespace vkc {
namespace {

class DebugBoxTest : public ::testing::Test {
 protected:
  // The window shows what it is told; these count what it is told.
  DebugBoxTest() {
    // A full replacement of the text counts in rewrites, while an append hands over just the added
    // piece. The two together tell which path a message took.
    QObject::connect(&box, &Control::changed, [this] { ++rewrites; });
    QObject::connect(&box, &Control::textAppended, [this](const QString& text) { appended += text; });
  }

  // Writes the half-open range [from, to), one number per message, so the first and last values
  // left in the box show which lines were dropped.
  void write(int from, int to) {
    for (int i = from; i < to; ++i) debug.DebugMsg(QString::number(i));
  }
  // Skipping empty parts removes the empty tail after the final newline, but it also hides blank
  // messages, so counts hold just for non-blank lines.
  QStringList lines() const { return box.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

  // Declaration order matters: the references and debug are initialised from controls, so it must
  // come first. Both controls exist before DebugOutput is built.
  ControlModel controls;
  Control& enable = controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_EnableDebugOutput"));
  Control& box = controls.add(ControlKind::TextBox, QStringLiteral("textBox_debug"));
  DebugOutput debug{controls};
  int rewrites = 0;
  QString appended;
};

TEST_F(DebugBoxTest, AppendsEachTextAsALineOnlyWhileEnabled) {
  debug.DebugMsg(QStringLiteral("off"));
  EXPECT_EQ(box.text(), QString());
  enable.setChecked(true);
  debug.DebugMsg(QStringLiteral("Query Timeout!"));
  debug.DebugMsg(QStringLiteral("two\nlines"));
  debug.DebugMsg(QString());
  // "off" was dropped, not held back until the box was enabled. The null string still adds a line,
  // which gives the second newline at the end.
  EXPECT_EQ(box.text(), QStringLiteral("Query Timeout!\ntwo\nlines\n\n"));
  // The window is given each new line, never the whole text again.
  EXPECT_EQ(appended, box.text());
  EXPECT_EQ(rewrites, 0);
}

TEST_F(DebugBoxTest, KeepsTheNewestLinesAndDropsATenthWhenFull) {
  enable.setChecked(true);
  write(0, DebugOutput::kMaxLines);
  EXPECT_EQ(lines().size(), DebugOutput::kMaxLines);
  EXPECT_EQ(rewrites, 0);

  // One line past the cap triggers the trim. With a cap of 1000, say, kept is 900 and the box
  // holds 101 to 1000, the new line included.
  write(DebugOutput::kMaxLines, DebugOutput::kMaxLines + 1);
  const int kept = DebugOutput::kMaxLines - DebugOutput::kMaxLines / 10;
  EXPECT_EQ(lines().size(), kept);
  EXPECT_EQ(lines().front(), QString::number(DebugOutput::kMaxLines + 1 - kept));
  EXPECT_EQ(lines().back(), QString::number(DebugOutput::kMaxLines));
  EXPECT_EQ(rewrites, 1);

  // The next rewrite comes only when the box is full again.
  write(DebugOutput::kMaxLines + 1, DebugOutput::kMaxLines + 1 + DebugOutput::kMaxLines / 10);
  EXPECT_EQ(rewrites, 1);
  write(DebugOutput::kMaxLines + 1 + DebugOutput::kMaxLines / 10, 3 * DebugOutput::kMaxLines);
  const QStringList last = lines();
  EXPECT_LE(last.size(), DebugOutput::kMaxLines);
  EXPECT_EQ(last.back(), QString::number(3 * DebugOutput::kMaxLines - 1));
  // Consecutive numbers satisfy first + count - 1 = last, so a gap or a repeated line would break
  // the equality.
  EXPECT_EQ(last.front().toInt() + last.size() - 1, 3 * DebugOutput::kMaxLines - 1);  // contiguous
}

TEST_F(DebugBoxTest, AMessageOfManyLinesCountsEveryLine) {
  enable.setChecked(true);
  // Five lines are free and the block brings ten, so counting it as one message would leave the
  // box five over the cap.
  write(0, DebugOutput::kMaxLines - 5);
  QStringList block;
  for (int i = 0; i < 10; ++i) block << QStringLiteral("row %1").arg(i);
  debug.DebugMsg(block.join(QLatin1Char('\n')));
  EXPECT_LE(lines().size(), DebugOutput::kMaxLines);
  EXPECT_EQ(lines().back(), QStringLiteral("row 9"));
}

TEST_F(DebugBoxTest, CountsAgainWhenSomeoneElseChangedTheBox) {
  enable.setChecked(true);
  write(0, DebugOutput::kMaxLines - 10);
  // A line count carried over from before the clearing would trim after ten more lines, and "0"
  // would no longer be in front.
  box.setText({});  // cleared: a full box's worth fits again
  write(0, DebugOutput::kMaxLines);
  EXPECT_EQ(lines().size(), DebugOutput::kMaxLines);
  EXPECT_EQ(lines().front(), QStringLiteral("0"));

  // Filled by someone else: the cap still holds.
  box.setText(QStringLiteral("x\n").repeated(DebugOutput::kMaxLines));
  debug.DebugMsg(QStringLiteral("newest"));
  EXPECT_LE(lines().size(), DebugOutput::kMaxLines);
  EXPECT_EQ(lines().back(), QStringLiteral("newest"));
}

// Long lines fill the box long before 5,000 of them: the box is held to its size in characters
// as well, by dropping the oldest lines, and the newest are kept in order.
TEST_F(DebugBoxTest, KeepsAtMostOneMebibyteOfTheNewestLines) {
  enable.setChecked(true);
  const QString filler(50'000, QLatin1Char('x'));
  constexpr int kMessages = 200;  // ten megabytes written
  for (int i = 0; i < kMessages; ++i) debug.DebugMsg(QString::number(i) + QLatin1Char(' ') + filler);
  EXPECT_LE(box.text().size(), DebugOutput::kMaxCharacters);
  const QStringList kept = lines();
  ASSERT_GE(kept.size(), 10);
  EXPECT_TRUE(kept.back().startsWith(QStringLiteral("%1 ").arg(kMessages - 1)));
  EXPECT_EQ(kept.front().section(QLatin1Char(' '), 0, 0).toInt() + kept.size() - 1, kMessages - 1);  // contiguous
  // Each rewrite frees a tenth of the box: the next lines are appended, not the whole text again.
  EXPECT_LT(rewrites, kMessages / 2);

  // Short lines after long ones: the line cap holds too.
  write(0, DebugOutput::kMaxLines + 1);
  EXPECT_LE(lines().size(), DebugOutput::kMaxLines);
  EXPECT_EQ(lines().back(), QString::number(DebugOutput::kMaxLines));
}

TEST_F(DebugBoxTest, OneHugeMessageKeepsItsStartAndTheLinesBeforeIt) {
  enable.setChecked(true);
  write(0, 100);
  const QString huge = QStringLiteral("Unknown keys: ") + QString(4 * 1024 * 1024, QLatin1Char('k'));
  debug.DebugMsg(huge);
  const QStringList kept = lines();
  ASSERT_EQ(kept.size(), 101);
  EXPECT_EQ(kept.front(), QStringLiteral("0"));
  EXPECT_LE(kept.back().size(), DebugOutput::kMaxMessageCharacters);
  EXPECT_TRUE(kept.back().startsWith(QStringLiteral("Unknown keys: kkk")));
  const qsizetype shown = kept.back().indexOf(QStringLiteral(" … ("));
  ASSERT_GT(shown, 0);
  EXPECT_EQ(kept.back().mid(shown),
            QStringLiteral(" … (%1 more characters not shown)").arg(huge.size() - shown));
}

// Runs past the cap by ten without any signal connected, so the trimming is checked on the box's
// text alone.
TEST(DebugOutputTest, WritesOnlyWhenEnabledAndKeepsTheNewestLines) {
  ControlModel controls;
  Control& enable = controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_EnableDebugOutput"));
  Control& box = controls.add(ControlKind::TextBox, QStringLiteral("textBox_debug"));
  DebugOutput debug(controls);
  debug.DebugMsg(QStringLiteral("hidden"));
  EXPECT_TRUE(box.text().isEmpty());
  enable.setChecked(true);
  for (int i = 0; i < DebugOutput::kMaxLines + 10; ++i) debug.DebugMsg(QString::number(i));
  const QStringList lines = box.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_LE(lines.size(), DebugOutput::kMaxLines);
  EXPECT_EQ(lines.back(), QString::number(DebugOutput::kMaxLines + 9));
  EXPECT_EQ(lines.front().toInt() + lines.size() - 1, DebugOutput::kMaxLines + 9);  // contiguous, newest kept
}

}  // namespace
}  // namespace vkc
