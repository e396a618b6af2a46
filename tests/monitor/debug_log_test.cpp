// The debug log's buttons and cycle step, and the output power, on the window's controls.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>

#include "monitor/debug_log.h"
#include "monitor/output_power.h"
#include "tests/monitor/monitor_fixture.h"

namespace vkc::test {
namespace {

QByteArray contentOf(const QString& path) {
  // A file that cannot be opened gives "<missing>", so an absent log never passes for an empty one
  // in a comparison.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// MonitorFixture is the first base, so the context and clock it supplies exist before the log
// member is built on them, and outlive it. The constructor body runs after that member is built
// and may therefore already call it.
struct DebugLogTest : MonitorFixture, ::testing::Test {
  DebugLogTest() {
    // This moment fixes both the file name and the line stamps: 14:07:09.250 UTC gives the suffix
    // 20260305140709 and (14 * 3600 + 7 * 60 + 9) * 1000 + 250 = 50829250 ms since midnight.
    clock.time = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 250), QTimeZone::utc());
    log.setProgramPath(dir.filePath(QStringLiteral("vkc-service")));
    control("checkBox_EnableDebugOutput").setChecked(true);
    control("label_MoniTempObj1_ADC").setText(QStringLiteral("12345"));
    control("label_MoniTempObj2_ADC").setText(QStringLiteral("12377"));
  }
  // Nothing here calls the log directly: the step is reached through its slot in the cycle, so its
  // registration there is tested as well.
  void cycleStep() { cycle.run(CycleSlot::Debug_WriteMonitorDataToFile); }

  DebugLog log{context, clock};
};

TEST_F(DebugLogTest, StartWritesAHeaderEachCycleALineAndStopEndsTheLines) {
  const QString path = dir.filePath(QStringLiteral("vkc-service_20260305140709.txt"));
  cycleStep();  // not started: nothing
  EXPECT_FALSE(QFile::exists(path));

  control("button_StartLogFile").click();
  EXPECT_EQ(control("label_log_file").text(), path);
  cycleStep();
  // Still within second 09, so only the stamp moves, from 50829250 to 50829350.
  clock.time = clock.time.addMSecs(100);
  cycleStep();
  control("button_StopLogFile").click();
  cycleStep();
  // Comparing the whole content also proves that the steps before the start and after the stop
  // added no line.
  EXPECT_EQ(contentOf(path), QByteArray("TimeStamp ADC1 ADC2\r\n50829250 12345 12377\r\n50829350 12345 12377\r\n"));

  // Started again within the same second: the same file, a second header.
  clock.time = clock.time.addMSecs(500);
  control("button_StartLogFile").click();
  cycleStep();
  EXPECT_EQ(contentOf(path), QByteArray("TimeStamp ADC1 ADC2\r\n50829250 12345 12377\r\n50829350 12345 12377\r\n"
                                        "TimeStamp ADC1 ADC2\r\n50829850 12345 12377\r\n"));
  // A start a second later opens a new file; the old one gets no more lines.
  clock.time = clock.time.addSecs(1);
  control("button_StartLogFile").click();
  cycleStep();
  EXPECT_EQ(contentOf(dir.filePath(QStringLiteral("vkc-service_20260305140710.txt"))),
            QByteArray("TimeStamp ADC1 ADC2\r\n50830850 12345 12377\r\n"));
  // The newest line, 50830850, must be in the new file only, so the old one still ends with
  // 50829850.
  EXPECT_TRUE(contentOf(path).endsWith("TimeStamp ADC1 ADC2\r\n50829850 12345 12377\r\n"));
}

TEST_F(DebugLogTest, ALogThatCannotBeOpenedOrNamedStaysClosedAndSaysWhyInTheDebugOutput) {
  log.setProgramPath(dir.filePath(QStringLiteral("no/such/folder/vkc-service")));
  control("button_StartLogFile").click();
  EXPECT_FALSE(log.isOpen());
  EXPECT_EQ(control("label_log_file").text(), QStringLiteral("N/A"));
  EXPECT_TRUE(control("textBox_debug").text().contains(QStringLiteral("cannot be opened"))) << control("textBox_debug").text().toStdString();
  cycleStep();  // nothing to write to, nothing breaks

  // An open log is closed by a start that fails.
  log.setProgramPath(dir.filePath(QStringLiteral("vkc-service")));
  control("button_StartLogFile").click();
  // Without a log that is open here, the closed state checked below would prove nothing about the
  // failing start.
  ASSERT_TRUE(log.isOpen());
  // The slash and 990 letters make 991 bytes; the 19 of "_", fourteen digits and ".txt" bring the
  // name to 1010, past the limit of 999.
  log.setProgramPath(QStringLiteral("/") + QString(990, QLatin1Char('x')));
  control("button_StartLogFile").click();
  EXPECT_FALSE(log.isOpen());
  EXPECT_EQ(control("label_log_file").text(), QStringLiteral("N/A"));
  EXPECT_TRUE(control("textBox_debug").text().contains(QStringLiteral("longer than 999 bytes")));
}

TEST_F(DebugLogTest, AFifoOrDeviceAtTheLogsNameIsRefusedWithoutWaiting) {
  // The clock stands still, so this is the very name the start will build, and the FIFO must be
  // there before the click.
  const QString path = dir.filePath(QStringLiteral("vkc-service_20260305140709.txt"));
  // Nobody reads the FIFO: opening it to write would wait for ever.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  control("button_StartLogFile").click();
  EXPECT_FALSE(log.isOpen());
  EXPECT_EQ(control("label_log_file").text(), QStringLiteral("N/A"));
  EXPECT_TRUE(control("textBox_debug").text().contains(QStringLiteral("(the path names a FIFO, not a regular file)")))
      << control("textBox_debug").text().toStdString();
  // The name has to be free again, as a link cannot be created over an existing entry.
  ASSERT_TRUE(QFile::remove(path));
  // The refusal expected below says "a device", so what counts is the link's target, not the link
  // itself.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
  control("button_StartLogFile").click();
  EXPECT_FALSE(log.isOpen());
  EXPECT_TRUE(control("textBox_debug").text().contains(QStringLiteral("(the path names a device, not a regular file)")));
}

TEST(OutputPowerStep, EachChannelOnItsOwnEveryCycle) {
  MonitorFixture fixture;
  // Declared after the fixture, so it is destroyed before the context it was given.
  OutputPower power(fixture.context);
  // Inputs and expected text use the engine's own locale, so the test holds with either decimal
  // separator.
  const QLocale locale = fixture.engine.numbers().locale();
  fixture.control("label_PAR_TEC1_Act_I").setText(locale.toString(1.25, 'f', 2));
  fixture.control("label_PAR_TEC1_Act_U").setText(locale.toString(4.0, 'f', 2));
  fixture.control("label_PAR_TEC2_Act_I").setText(locale.toString(2.0, 'f', 2));
  // Channel 2 has a valid current but no voltage: it must show NA while channel 1 still gets 1.25
  // * 4.00 = 5.0.
  fixture.control("label_PAR_TEC2_Act_U").setText(QStringLiteral("NA"));
  fixture.cycle.run(CycleSlot::CalculateMonitorCHxActualOutputPower);
  EXPECT_EQ(fixture.control("label_MonitorCH1ActualOutputPower").text(), locale.toString(5.0, 'f', 1));
  EXPECT_EQ(fixture.control("label_MonitorCH2ActualOutputPower").text(), QStringLiteral("NA"));
}

}  // namespace
}  // namespace vkc::test
