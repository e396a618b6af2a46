// The debug log's file name and data line, and the output power text.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "monitor/debug_log.h"
#include "monitor/output_power.h"
#include "params/number_text.h"

namespace vkc {
namespace {

const QDateTime kUtc(QDate(2026, 3, 5), QTime(14, 7, 9, 250), QTimeZone::utc());

TEST(DebugLogName, ProgramPathUnderscoreFourteenUtcDigitsAndTxt) {
  struct Case {
    const char* program;
    const char* log;
  };
  const Case cases[] = {
      {"/opt/vkc/bin/vkc-service", "/opt/vkc/bin/vkc-service_20260305140709.txt"},
      {"/opt/vkc/bin/service.exe", "/opt/vkc/bin/service_20260305140709.txt"},
      {"/opt/vkc/SERVICE.EXE", "/opt/vkc/SERVICE_20260305140709.txt"},
      // An ".exe" inside a folder's name is part of the path, not the program's extension.
      {"/home/a.exec/tool", "/home/a.exec/tool_20260305140709.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(debugLogFileName(QString::fromUtf8(c.program), kUtc), QString::fromUtf8(c.log)) << c.program;
  }
  // The moment counts in UTC, whatever zone it is given in.
  EXPECT_EQ(debugLogFileName(QStringLiteral("/p"), kUtc.toTimeZone(QTimeZone(3600))),
            QStringLiteral("/p_20260305140709.txt"));
}

TEST(DebugLogName, APathLongerThanTheNameBufferGivesNoName) {
  // 999 bytes fit (the buffer's last byte ends the name); the suffix takes 19.
  const QString fits = QStringLiteral("/") + QString(999 - 19 - 1, QLatin1Char('x'));
  ASSERT_TRUE(debugLogFileName(fits, kUtc));
  EXPECT_EQ(debugLogFileName(fits, kUtc)->size(), 999);
  EXPECT_FALSE(debugLogFileName(fits + QLatin1Char('x'), kUtc));
  // Bytes count, not characters: "é" takes two.
  EXPECT_FALSE(debugLogFileName(QStringLiteral("/") + QString(500, QChar(0xE9)), kUtc));
}

TEST(DebugLogLine, MillisecondsSinceMidnightUtcAndTheTwoSensorTexts) {
  EXPECT_EQ(debugLogLine(kUtc, QStringLiteral("12345"), QStringLiteral("12377")), QByteArray("50829250 12345 12377\r\n"));
  EXPECT_EQ(debugLogLine(QDateTime(QDate(2026, 3, 5), QTime(0, 0), QTimeZone::utc()), QString(), QStringLiteral("NA")),
            QByteArray("0  NA\r\n"));
  const QString longText(60, QLatin1Char('7'));
  EXPECT_EQ(debugLogLine(kUtc, longText, QStringLiteral("1")), "50829250 " + QByteArray(49, '7') + " 1\r\n");
}

TEST(OutputPower, CurrentTimesVoltageWithOneDecimalOrNA) {
  const NumberText english(QLocale(QLocale::English, QLocale::UnitedStates));
  const NumberText german(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    const NumberText& numbers;
    const char* current;
    const char* voltage;
    const char* power;
  };
  const Case cases[] = {
      {english, "1.25", "4.00", "5.0"},   {english, "-1.25", "4.00", "-5.0"}, {german, "1,25", "4,00", "5,0"},
      {english, "NA", "4.00", "NA"},      {english, "1.25", "", "NA"},        {english, "2.50", "Typ Err", "NA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(actualOutputPowerText(QString::fromLatin1(c.current), QString::fromLatin1(c.voltage), c.numbers),
              QLatin1String(c.power))
        << c.current << " x " << c.voltage;
  }
}

}  // namespace
}  // namespace vkc
