// The monitor history on the window's controls: seconds counted by the clock, the interval
// rules, what a row holds, the export through the save dialog and the bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "monitor/monitor_history.h"
#include "params/number_text.h"
#include "tests/monitor/monitor_fixture.h"

namespace vkc::test {
namespace {

// Reads the whole export and returns its lines without their line ends. A file that cannot be
// opened gives one marker line, so the caller's check on the number of lines fails instead of the
// test crashing on an index.
QList<QByteArray> exportedLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {QByteArray("<unreadable>")};
  // Splitting at "\n" leaves an empty piece after the last line end: "a\r\nb\r\n" gives "a\r",
  // "b\r" and "". That piece is checked and dropped, so only real lines are counted.
  QList<QByteArray> lines = file.readAll().split('\n');
  EXPECT_TRUE(lines.last().isEmpty());  // the last line is ended too
  lines.removeLast();
  for (QByteArray& line : lines) {
    EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
    line.chop(1);
  }
  return lines;
}

constexpr QEventLoop::ProcessEventsFlags kWaitForEvents = QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents;

QByteArray fileContent(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct MonitorHistoryTest : MonitorFixture, ::testing::Test {
  // One tick of the 500 ms timer.
  void tick() {
    history->CSV_SaveMonitorData_Run();
    clock.time = clock.time.addMSecs(500);
  }
  void seconds(int count) {
    for (int i = 0; i < 2 * count; ++i) tick();
  }
  QString exportTo(bool all) {
    const QString path = dir.filePath(all ? QStringLiteral("all.csv") : QStringLiteral("named.csv"));
    dialogs.path = path;
    control("checkBox_ExportAllValuesToCSV").setChecked(all);
    control("button_ExportLoggedDataToCSV").click();
    finishExport();
    return path;
  }
  // The export writes a piece per turn of the event loop: turns it until the export is done
  // (waiting, at the end, for the file's rename off the event thread).
  void finishExport() {
    for (int turn = 0; history->exporting() && turn < 100000; ++turn) QCoreApplication::processEvents(kWaitForEvents);
    ASSERT_FALSE(history->exporting());
  }
  void attach() { history.emplace(context, clock); }

  std::optional<MonitorHistory> history;
};

TEST_F(MonitorHistoryTest, TheIntervalTextGivesAWholeNumberOfAtLeastOne) {
  attach();
  struct Case {
    const char* typed;
    const char* interval;
    const char* left;  // in the text box afterwards
  };
  // The order matters: "2.5" follows "10", which shows that a text that is no whole number sets
  // the interval back to 1 and does not keep the last one. Such a text stays in the box, while a
  // whole number, even one raised to 1, empties it.
  const Case cases[] = {{"0", "1", ""}, {"-3", "1", ""}, {"abc", "1", "abc"}, {"10", "10", ""}, {"2.5", "1", "2.5"}};
  for (const Case& c : cases) {
    control("textBox_MonitorLoggingInterval").setText(QString::fromLatin1(c.typed));
    control("button_SetMonitorlogIntervall").click();
    EXPECT_EQ(control("label_MonitorLoggingInterval").text(), QLatin1String(c.interval)) << c.typed;
    EXPECT_EQ(control("textBox_MonitorLoggingInterval").text(), QLatin1String(c.left)) << c.typed;
  }
}

TEST_F(MonitorHistoryTest, ARowEveryNSecondsOfTheClockWhateverTheTimersPace) {
  attach();
  tick();  // 14:07:09.300: the first second counted
  EXPECT_EQ(history->table().rowCount(), 1U);
  tick();  // 14:07:09.800: the same second
  EXPECT_EQ(history->table().rowCount(), 1U);
  // Six ticks from 14:07:10.300 to 14:07:12.800 touch three new seconds, so three rows join the
  // first.
  seconds(3);
  EXPECT_EQ(history->table().rowCount(), 4U);
  EXPECT_EQ(control("label_Logger_AnzEntries").text(), QStringLiteral("4"));

  control("textBox_MonitorLoggingInterval").setText(QStringLiteral("5"));
  control("button_SetMonitorlogIntervall").click();
  // These ticks cover the seconds 13 to 16, one short of the new interval; the row comes at second
  // 17, and the ten seconds after that add those at 22 and 27.
  seconds(4);
  EXPECT_EQ(history->table().rowCount(), 4U);
  seconds(1);
  EXPECT_EQ(history->table().rowCount(), 5U);
  seconds(10);
  EXPECT_EQ(history->table().rowCount(), 7U);

  // Clearing keeps the columns; the count shows the old number until the next row.
  history->CSV_ClearData();
  EXPECT_EQ(history->table().rowCount(), 0U);
  EXPECT_EQ(history->table().columns().size(), 117);
  EXPECT_EQ(control("label_Logger_AnzEntries").text(), QStringLiteral("7"));
}

TEST_F(MonitorHistoryTest, RowsHoldTheNumberTagsOfTheMonitorLabelsUnderTheirLogNames) {
  attach();
  tick();  // before any value was read: only the time
  const QString temperature = engine.numbers().general(25.125);
  // The value goes into the tag, not the text, since rows are filled from the tags. It is
  // formatted with the engine's own number format, so the later comparison holds in any locale.
  control("label_PAR_OBJ1_TEMPERATURE").setTag(temperature);
  control("label_PAR_TEC1_Act_U").setTag(QStringLiteral("Typ Err"));  // not a number: empty
  control("label_MoniPowerStageTemp1").setTag(QStringLiteral("41"));
  control("label_PAR_TOBJ_U1").setTag(QStringLiteral("7"));
  // The first of these two ticks is still in second 09 and adds nothing; the second one, at
  // 14:07:10.300, writes the row with the new tags.
  seconds(1);

  const QStringList& columns = history->table().columns();
  ASSERT_EQ(columns.size(), 117);  // the time and every read-only numeric row, in table order
  EXPECT_EQ(columns.front(), QStringLiteral("Time"));
  EXPECT_EQ(columns[1], QStringLiteral("CH 1 Object Temperature"));
  EXPECT_EQ(columns.back(), QStringLiteral("_label_PAR_SINK_FILTER_RESET"));
  // Columns without a leading underscore are the ones the short export writes; the 24 include
  // "Time".
  EXPECT_EQ(std::count_if(columns.begin(), columns.end(), [](const QString& c) { return !c.startsWith('_'); }), 24);

  const QList<QByteArray> all = exportedLines(exportTo(true));
  ASSERT_EQ(all.size(), 3);
  const QList<QByteArray> header = all[0].split(';');
  const QList<QByteArray> first = all[1].split(';');
  const QList<QByteArray> second = all[2].split(';');
  ASSERT_EQ(header.size(), 117);
  // Looks a cell up by its header name, so the checks don't depend on column positions. A name not
  // in the header gives index -1, for which value() returns an empty text.
  const auto cell = [&header](const QList<QByteArray>& row, const char* column) {
    return QString::fromUtf8(row.value(static_cast<int>(header.indexOf(column))));
  };
  EXPECT_EQ(cell(first, "Time"), QStringLiteral("2026-03-05 14:07:09"));
  EXPECT_EQ(cell(first, "CH 1 Object Temperature"), QString());
  EXPECT_EQ(cell(second, "Time"), QStringLiteral("2026-03-05 14:07:10"));
  EXPECT_EQ(cell(second, "CH 1 Object Temperature"), temperature);
  EXPECT_EQ(cell(second, "CH 1 Actual Output Voltage"), QString());
  EXPECT_EQ(cell(second, "_label_MoniPowerStageTemp1"), QStringLiteral("41"));
  EXPECT_EQ(cell(second, "_label_PAR_TOBJ_U1"), QStringLiteral("7"));
  EXPECT_EQ(cell(second, "Device Temperature"), QString());
  EXPECT_EQ(cell(second, "Driver Input Voltage"), QString());
}

TEST_F(MonitorHistoryTest, ExportAsksForAFileAndWritesNamedOrAllColumns) {
  attach();
  seconds(2);
  const QList<QByteArray> named = exportedLines(exportTo(false));
  ASSERT_EQ(named.size(), 3);
  for (const QByteArray& line : named) {
    EXPECT_TRUE(line.endsWith(';')) << line.toStdString();
    EXPECT_EQ(line.count(';'), 24);
  }
  EXPECT_TRUE(named[0].startsWith("Time;CH 1 Object Temperature;CH 1 Sink Temperature;"));
  const QList<QByteArray> all = exportedLines(exportTo(true));
  ASSERT_EQ(all.size(), 3);
  // 117 fields, the last one without a ";" after it (empty in the rows: nothing read yet).
  EXPECT_TRUE(all[0].endsWith(";_label_PAR_SINK_FILTER_RESET"));
  for (const QByteArray& line : all) EXPECT_EQ(line.count(';'), 116);

  ASSERT_FALSE(dialogs.fileRequests.empty());
  const FileDialogRequest& request = dialogs.fileRequests.back();
  EXPECT_EQ(request.dialogName, QStringLiteral("saveFileDialog_CSV"));
  EXPECT_EQ(request.mode, FileDialogMode::Save);
  EXPECT_EQ(request.fileName, QStringLiteral("Monitor History"));
  EXPECT_EQ(request.defaultExtension, QStringLiteral("csv"));
  EXPECT_TRUE(dialogs.messages().empty());

  // Cancelled: nothing written, nothing said.
  dialogs.path.reset();
  control("button_ExportLoggedDataToCSV").click();
  EXPECT_FALSE(history->exporting());
  EXPECT_TRUE(dialogs.messages().empty());

  dialogs.path = dir.filePath(QStringLiteral("no/such/folder/x.csv"));
  control("button_ExportLoggedDataToCSV").click();
  EXPECT_FALSE(history->exporting());
  ASSERT_EQ(dialogs.messages().size(), 1U);
  const MessageBoxRequest& message = dialogs.messages().front();
  EXPECT_EQ(message.text, QStringLiteral("Target File is not writable!"));
  EXPECT_EQ(message.caption, QStringLiteral("Data Export"));
  EXPECT_EQ(message.buttons, MessageButtons::OK);
  EXPECT_EQ(message.icon, MessageIcon::Error);
}

TEST_F(MonitorHistoryTest, AnExportIsWrittenInPiecesWhileTheWindowGoesOnAndHoldsTheRowsOfItsStart) {
  settings.setValue(QLatin1String(MonitorHistory::kMaxRowsKey), 5);
  attach();
  history->setExportRowsPerStep(2);
  seconds(5);
  const QString path = dir.filePath(QStringLiteral("pieces.csv"));
  dialogs.path = path;
  Control& exportButton = control("button_ExportLoggedDataToCSV");
  Control& clearButton = control("button_ClearMonitorData");
  const QString buttonText = exportButton.text();
  exportButton.click();

  // Nothing is written on the click itself: the window gets its turn first.
  ASSERT_TRUE(history->exporting());
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(exportButton.enabled());
  EXPECT_FALSE(clearButton.enabled());
  EXPECT_EQ(exportButton.text(), QStringLiteral("Exporting... 0 %"));
  bool ranDuringExport = false;
  QTimer::singleShot(0, [&] { ranDuringExport = history->exporting(); });

  // Between the pieces rows go on being logged, past the bound; "Clear Data" waits.
  QStringList progress;
  for (int turn = 0; history->exporting() && turn < 100000; ++turn) {
    QCoreApplication::processEvents(kWaitForEvents);
    if (!history->exporting()) break;
    progress.append(exportButton.text());
    seconds(1);
    history->CSV_ClearData();
  }
  ASSERT_FALSE(history->exporting());
  EXPECT_TRUE(ranDuringExport);
  EXPECT_TRUE(progress.contains(QStringLiteral("Exporting... 40 %"))) << progress.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(progress.contains(QStringLiteral("Exporting... 80 %"))) << progress.join(QLatin1Char('|')).toStdString();
  std::vector<int> percents;
  for (const QString& text : progress) percents.push_back(text.section(QLatin1Char(' '), 1, 1).toInt());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << progress.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(exportButton.text(), buttonText);
  EXPECT_TRUE(exportButton.enabled());
  EXPECT_TRUE(clearButton.enabled());
  EXPECT_TRUE(dialogs.messages().empty());

  // The file holds exactly the five rows there were at the click, oldest first.
  const QList<QByteArray> lines = exportedLines(path);
  ASSERT_EQ(lines.size(), 6);
  for (int row = 0; row < 5; ++row) {
    EXPECT_TRUE(lines[row + 1].startsWith(QStringLiteral("2026-03-05 14:07:%1;").arg(9 + row, 2, 10, QLatin1Char('0')).toUtf8()))
        << lines[row + 1].toStdString();
  }
  // Once done the table is back at its bound, with the newest rows.
  EXPECT_EQ(history->table().rowCount(), 5U);
  EXPECT_TRUE(exportedLines(exportTo(false)).last().startsWith(
      QStringLiteral("2026-03-05 14:07:%1;").arg(9 + 4 + static_cast<int>(progress.size())).toUtf8()));
  history->CSV_ClearData();
  EXPECT_EQ(history->table().rowCount(), 0U);
}

TEST_F(MonitorHistoryTest, AnExportGivenUpHalfWayLeavesTheOldFileAndNoTemporaryFile) {
  attach();
  history->setExportRowsPerStep(1);
  seconds(4);
  const QString path = dir.filePath(QStringLiteral("old.csv"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old content");
  old.close();
  const QStringList before = QDir(dir.path()).entryList(QDir::Files);

  dialogs.path = path;
  control("button_ExportLoggedDataToCSV").click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(history->exporting());
  history.reset();  // the window closes half way
  QCoreApplication::processEvents();

  EXPECT_EQ(fileContent(path), QByteArray("old content"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
}

TEST_F(MonitorHistoryTest, AFolderThatGoesAwayDuringTheExportIsReportedOnceItEnds) {
  attach();
  history->setExportRowsPerStep(1);
  seconds(3);
  const QString folder = dir.filePath(QStringLiteral("going"));
  ASSERT_TRUE(QDir().mkpath(folder));
  dialogs.path = folder + QStringLiteral("/x.csv");
  control("button_ExportLoggedDataToCSV").click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(history->exporting());
  ASSERT_TRUE(QDir(folder).removeRecursively());
  EXPECT_TRUE(dialogs.messages().empty());
  finishExport();
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages().front().text, QStringLiteral("Target File is not writable!"));
  EXPECT_TRUE(control("button_ExportLoggedDataToCSV").enabled());
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(MonitorHistoryTest, TheBoundFromTheSettingsKeepsTheNewestRowsAndTheGroupSaysSo) {
  // Must come before attach(), or the history would start with its default bound.
  settings.setValue(QLatin1String(MonitorHistory::kMaxRowsKey), 3);
  attach();
  EXPECT_EQ(control("groupBox_MonitorLogger").text(),
            QStringLiteral("Monitor Data Logger (keeps the newest 3 entries, < 0.1 days at 1 s)"));
  // Five rows are made, for the seconds 09 to 13, and the bound of 3 leaves 11, 12 and 13. The
  // count label shows the rows kept, not the rows ever written.
  seconds(5);
  EXPECT_EQ(history->table().rowCount(), 3U);
  EXPECT_EQ(control("label_Logger_AnzEntries").text(), QStringLiteral("3"));
  const QList<QByteArray> lines = exportedLines(exportTo(false));
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[1].startsWith("2026-03-05 14:07:11;"));
  EXPECT_TRUE(lines[3].startsWith("2026-03-05 14:07:13;"));
}

TEST_F(MonitorHistoryTest, WithoutASettingSevenDaysAtOneRowASecond) {
  // A setting that is no number counts as none, and the default applies: 7 days of 86400 seconds
  // are 604800 rows.
  settings.setValue(QLatin1String(MonitorHistory::kMaxRowsKey), QStringLiteral("lots"));
  attach();
  EXPECT_EQ(history->table().maxRows(), 604800U);
  // Builds the expected title with the engine's number format, because digit grouping in 604800
  // depends on the locale.
  const auto title = [&](const char* days, int interval) {
    return QStringLiteral("Monitor Data Logger (keeps the newest %1 entries, %2 days at %3 s)")
        .arg(engine.numbers().integer(604800), QLatin1String(days), engine.numbers().integer(interval));
  };
  EXPECT_EQ(control("groupBox_MonitorLogger").text(), title("7", 1));
  // The same rows reach further back at a longer interval.
  control("textBox_MonitorLoggingInterval").setText(QStringLiteral("10"));
  control("button_SetMonitorlogIntervall").click();
  EXPECT_EQ(control("groupBox_MonitorLogger").text(), title("70", 10));
}

}  // namespace
}  // namespace vkc::test
