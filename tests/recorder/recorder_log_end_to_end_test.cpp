// Three minutes of the simulated controller's recorder at 90 samples per second, read over a
// real TCP connection that the window's connection manager made, into a real-time log: every
// sample id is in the file once, in order, a recorder period apart on the PC clock, and the
// first row's formula, read as a spreadsheet reads it, gives that row's time to the millisecond.
//
// The simulated controller and the cache's clock both move by 100 ms before each recorder
// step, so the minutes take seconds. With VKC_RECORDER_LOG_COPY set, the log is copied there
// (scripts/check-recorder-log.sh has a spreadsheet program evaluate it).

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/form1.h"
#include "controls/scripted_dialogs.h"
#include "link/sleeper.h"
#include "recorder/recorder_log.h"
#include "recorder/recorder_reader.h"
#include "sim/catalogue.h"
#include "sim/tcp_server.h"

namespace vkc {
namespace {

// Day numbers as spreadsheets count them: day 0 is 1899-12-30.
double spreadsheetDays(const QDateTime& local) {
  const QDate origin(1899, 12, 30);
  return static_cast<double>(origin.daysTo(local.date())) + local.time().msecsSinceStartOfDay() / 86400000.0;
}

// What a spreadsheet makes of a cell's text: a date-time in the ISO form the log writes becomes
// its day number, a plain number itself; anything else has no value.
std::optional<double> cellValue(const QByteArray& text) {
  const QDateTime dateTime = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (dateTime.isValid()) return spreadsheetDays(dateTime);
  bool ok = false;
  const double number = text.toDouble(&ok);
  return ok ? std::optional<double>(number) : std::nullopt;
}

// A formula of cell references (column letter, row number), numbers, + - * / and brackets,
// with the usual precedence, evaluated against `cells` ("A2" -> text). Nothing on an error.
class Formula {
 public:
  Formula(const std::string& text, const std::map<std::string, QByteArray>& cells) : text_(text), cells_(cells) {}

  std::optional<double> evaluate() {
    if (text_.empty() || text_[0] != '=') return std::nullopt;
    pos_ = 1;
    const std::optional<double> value = sum();
    return pos_ == text_.size() ? value : std::nullopt;
  }

 private:
  std::optional<double> sum() {
    std::optional<double> value = product();
    while (value && pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      const char op = text_[pos_++];
      const std::optional<double> right = product();
      if (!right) return std::nullopt;
      *value = op == '+' ? *value + *right : *value - *right;
    }
    return value;
  }
  std::optional<double> product() {
    std::optional<double> value = operand();
    while (value && pos_ < text_.size() && (text_[pos_] == '*' || text_[pos_] == '/')) {
      const char op = text_[pos_++];
      const std::optional<double> right = operand();
      if (!right || (op == '/' && *right == 0.0)) return std::nullopt;
      *value = op == '*' ? *value * *right : *value / *right;
    }
    return value;
  }
  std::optional<double> operand() {
    if (pos_ >= text_.size()) return std::nullopt;
    if (text_[pos_] == '(') {
      ++pos_;
      const std::optional<double> value = sum();
      if (pos_ >= text_.size() || text_[pos_++] != ')') return std::nullopt;
      return value;
    }
    const std::size_t start = pos_;
    if (std::isupper(static_cast<unsigned char>(text_[pos_]))) {
      ++pos_;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      const auto cell = cells_.find(text_.substr(start, pos_ - start));
      return cell == cells_.end() ? std::nullopt : cellValue(cell->second);
    }
    while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) ++pos_;
    if (pos_ == start) return std::nullopt;
    return std::stod(text_.substr(start, pos_ - start));
  }

  std::string text_;
  const std::map<std::string, QByteArray>& cells_;
  std::size_t pos_ = 0;
};

TEST(FormulaReading, TheEvaluatorReadsFormulasAsASpreadsheetDoes) {
  const std::map<std::string, QByteArray> cells = {{"A2", "2026-03-05 14:07:09"}, {"B2", "250"}, {"D2", "x"}};
  const double day = spreadsheetDays(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
  const struct {
    const char* formula;
    std::optional<double> value;
  } cases[] = {
      {"=A2+B2/86400000", day + 250.0 / 86400000.0},
      {"=(A2+B2)/86400000", (day + 250.0) / 86400000.0},
      {"=B2-2*3", 244.0},
      {"A2+B2", std::nullopt},   // not a formula: text
      {"=A2+D2", std::nullopt},  // text in a sum
      {"=A2+C2", std::nullopt},  // an empty cell here means a wrong reference
      {"=B2/0", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<double> value = Formula(c.formula, cells).evaluate();
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.formula;
    if (value) {
      EXPECT_DOUBLE_EQ(*value, *c.value) << c.formula;
    }
  }
  EXPECT_NEAR(day, 46086.58830, 1e-5);  // the day number a spreadsheet shows for that time
}

struct PathDialogs : ScriptedDialogs {
  std::optional<QString> chooseFile(const FileDialogRequest&) override { return path; }
  std::optional<QString> path;
};

TEST(RecorderLogEndToEnd, ThreeMinutesAt90PerSecondOverTcpGiveEverySampleOnceWithMillisecondTimes) {
  sim::TcpServer server(sim::ControllerOptions{1, true});
  ASSERT_TRUE(server.start(0));
  server.withController([](sim::Controller& controller) {
    controller.setParameter(sim::pid::kDeviceType, 1, 4412);
    controller.setParameter(sim::pid::kControlSpeed, 1, 1);  // 90 per second on this type
  });
  QTemporaryDir dir;
  QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  PathDialogs dialogs;
  dialogs.path = dir.filePath(QStringLiteral("Real Time Log.csv"));
  ThreadSleeper sleeper;
  auto form = std::make_unique<Form1>(dialogs, sleeper, settings, server.port());
  form->Form1_Load({QStringLiteral("vkc-service"), QStringLiteral("/IP"), QStringLiteral("127.0.0.1")});
  for (int cycle = 0; cycle < 200 && !form->link().gbServiceComOK; ++cycle) form->CommunicationManagement();
  ASSERT_TRUE(form->link().gbServiceComOK);

  // The recorder parts as the window wires them, on the simulated clock.
  qint64 now = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 250)).toMSecsSinceEpoch();
  const auto clock = [&now] { return now; };
  auto cache = std::make_unique<RecorderCache>(clock);
  ControlModel& controls = form->controls();
  RecorderLog log(*cache, dialogs,
                  {controls[QStringLiteral("button_DSO_StartLogging")], controls[QStringLiteral("button_DSO_StopLogging")],
                   controls[QStringLiteral("label_DSO_NrOfLogEntrys")], controls[QStringLiteral("label_status")]},
                  clock);
  RecorderReader::Hooks hooks;
  hooks.nominalPeriod = [] { return 1.0 / 90.0; };
  hooks.writeNewRows = [&log] { log.DSO_CsvWriteValuesDown(); };
  hooks.writeConnectionLost = [&log] { log.DSO_CsvWriteConnectionLost(); };
  RecorderReader reader(*cache, form->requests(), form->link(), form->flags(), hooks);

  const auto run = [&](int seconds) {
    for (int step = 0; step < 10 * seconds; ++step) {
      server.withController([](sim::Controller& controller) { controller.advance(std::chrono::milliseconds(100)); });
      now += 100;
      reader.DSO_Run();
      ASSERT_EQ(reader.status(), 1) << "step " << step;
    }
  };
  reader.DSO_Run();
  run(2);  // samples before the start are not logged
  log.DSO_CsvStartLogging();
  ASSERT_TRUE(log.logging());
  run(180);
  log.DSO_CsvStopLogging();
  form.reset();
  server.stop();

  QFile file(*dialogs.path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray content = file.readAll();
  if (const char* copy = std::getenv("VKC_RECORDER_LOG_COPY")) {
    QFile out(QString::fromLocal8Bit(copy));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
  }
  QList<QByteArray> lines = content.split('\n');
  ASSERT_TRUE(lines.back().isEmpty()) << "the last row is ended";
  lines.removeLast();
  ASSERT_TRUE(lines[0].startsWith("DateTime; ms; Time; id;"));

  int previousId = -1;
  qint64 previousMs = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    ASSERT_TRUE(lines[i].endsWith('\r')) << "line " << i;
    const QList<QByteArray> fields = lines[i].chopped(1).split(';');
    ASSERT_EQ(fields.size(), 10) << lines[i].toStdString();
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(fields[0] + '.' + fields[1]),
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    ASSERT_TRUE(time.isValid()) << lines[i].toStdString();
    const int id = fields[3].toInt();
    if (i == 1) {
      // Row 2 of the sheet: its formula joins its own date-time and milliseconds.
      const std::map<std::string, QByteArray> cells = {{"A2", fields[0]}, {"B2", fields[1]}, {"C2", fields[2]}};
      const std::optional<double> days = Formula(fields[2].toStdString(), cells).evaluate();
      ASSERT_TRUE(days.has_value()) << fields[2].toStdString();
      EXPECT_NEAR(*days, spreadsheetDays(time), 0.5 / 86400000.0) << "to the millisecond";
    } else {
      EXPECT_TRUE(fields[2].isEmpty()) << "line " << i;
      ASSERT_EQ(id, (previousId + 1) % kDsoIdCount) << "line " << i;
      const qint64 gap = time.toMSecsSinceEpoch() - previousMs;
      EXPECT_TRUE(gap == 11 || gap == 12) << "line " << i << ": " << gap << " ms after the one before";
    }
    previousId = id;
    previousMs = time.toMSecsSinceEpoch();
  }
  // Three minutes of samples; the last few wait for their batch's time stamps.
  EXPECT_GE(lines.size() - 1, 180 * 90 - 10);
  EXPECT_LE(lines.size() - 1, 180 * 90 + 1);
}

}  // namespace
}  // namespace vkc
