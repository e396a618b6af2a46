// The real-time log: start and stop with the dialog, the header, data rows with the formula
// in the first row only, connection-loss rows, slot order, and a point that never fills.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "controls/control.h"
#include "controls/scripted_dialogs.h"
#include "recorder/recorder_log.h"

namespace vkc {
namespace {

class FileDialogs : public ScriptedDialogs {
 public:
  std::optional<QString> chooseFile(const FileDialogRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::optional<QString> answer;
  std::vector<FileDialogRequest> requests;
};

const QByteArray kHeader =
    "DateTime; ms; Time; id; CH1 Object Temp; CH1 Current; CH1 CtrlV; CH2 Object Temp; CH2 Current; CH2 CtrlV;;"
    "Recommended format for Row C: TT.MM.JJ hh:mm:ss.000 or TT.MM.JJ hh:mm:ss,000";

struct LogFixture {
  LogFixture() { QLocale::setDefault(QLocale::c()); }
  ~LogFixture() { QLocale::setDefault(QLocale::system()); }

  QTemporaryDir dir;
  qint64 now = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 250)).toMSecsSinceEpoch();
  std::unique_ptr<RecorderCache> cache = std::make_unique<RecorderCache>([this] { return now; });
  FileDialogs dialogs;
  Control start{ControlKind::Button, QStringLiteral("button_DSO_StartLogging")};
  Control stop{ControlKind::Button, QStringLiteral("button_DSO_StopLogging")};
  Control count{ControlKind::Label, QStringLiteral("label_DSO_NrOfLogEntrys"), QStringLiteral("0")};
  RecorderLog log{*cache, dialogs, {start, stop, count}, [this] { return now; }};
  QString path = dir.filePath(QStringLiteral("log.csv"));

  void startLog() {
    dialogs.answer = path;
    log.DSO_CsvStartLogging();
  }
  // Samples [first, first + n) with all six channels, or without `missing` (0-based) for id `gap`.
  void add(int first, int n, int gap = -1, int missing = -1) {
    for (int k = 0; k < kDsoChannels; ++k) {
      for (int j = 0; j < n; ++j) {
        if (first + j == gap && k == missing) continue;
        cache->DSO_AddDataPointToCache(k, static_cast<std::uint16_t>(first + j), 1.5f * static_cast<float>(k + 1));
      }
    }
  }
  // What the recorder step does after a fetch.
  void step(qint64 ms = 100) {
    now += ms;
    cache->DSO_FillFirstDateTime(0.1);
    cache->DSO_AssignDateTimeToCache();
    cache->DSO_FindNewestFullySetPos();
    log.DSO_CsvWriteValuesDown();
  }
  QList<QByteArray> lines() const {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray all = f.readAll();
    EXPECT_TRUE(all.endsWith("\r\n"));
    QList<QByteArray> out = all.split('\n');
    out.removeLast();
    for (QByteArray& line : out) {
      EXPECT_TRUE(line.endsWith('\r'));
      line.chop(1);
    }
    return out;
  }
};

TEST(RecorderLog, StartWritesTheHeaderAndSwapsTheButtons) {
  LogFixture f;
  f.stop.setEnabled(false);
  f.log.DSO_CsvStartLogging();  // cancelled
  EXPECT_TRUE(f.start.enabled());
  EXPECT_FALSE(f.stop.enabled());
  ASSERT_EQ(f.dialogs.requests.size(), 1u);
  EXPECT_EQ(f.dialogs.requests[0].dialogName, QStringLiteral("saveFileDialog_CSV"));
  EXPECT_EQ(f.dialogs.requests[0].fileName, QStringLiteral("Real Time Log"));

  f.dialogs.answer = f.dir.filePath(QStringLiteral("no/such/folder/log.csv"));
  f.log.DSO_CsvStartLogging();
  ASSERT_EQ(f.dialogs.messages().size(), 1u);
  EXPECT_EQ(f.dialogs.messages()[0].text, QStringLiteral("File is not writable."));
  EXPECT_EQ(f.dialogs.messages()[0].caption, QStringLiteral("VKC Service Software"));
  EXPECT_EQ(f.dialogs.messages()[0].icon, MessageIcon::Error);
  EXPECT_FALSE(f.log.logging());
  EXPECT_TRUE(f.start.enabled());

  f.startLog();
  EXPECT_TRUE(f.log.logging());
  EXPECT_FALSE(f.start.enabled());
  EXPECT_TRUE(f.stop.enabled());
  EXPECT_EQ(f.lines(), QList<QByteArray>{kHeader});  // on disk at once
  f.log.DSO_CsvStopLogging();
  EXPECT_TRUE(f.start.enabled());
  EXPECT_FALSE(f.stop.enabled());
}

TEST(RecorderLog, FormulaInTheFirstRowOnlyAndOnlySamplesAfterTheStart) {
  LogFixture f;
  f.add(100, 1);
  f.step();  // before the start: followed, not logged
  f.startLog();
  f.add(101, 12);
  f.step();
  f.log.DSO_CsvWriteValuesDown();  // nothing new: nothing written twice
  f.log.DSO_CsvStopLogging();
  const QList<QByteArray> lines = f.lines();
  ASSERT_EQ(lines.size(), 1 + 12);
  EXPECT_EQ(lines[0], kHeader);
  const QByteArray first = lines[1];
  EXPECT_TRUE(first.startsWith("2026-03-05 14:07:")) << first.toStdString();
  const QList<QByteArray> fields = first.split(';');
  ASSERT_EQ(fields.size(), 10);
  EXPECT_EQ(fields[1].size(), 3);
  EXPECT_EQ(fields[2], "=A2+B2/86400000");
  EXPECT_EQ(fields[3], "101");
  EXPECT_EQ(fields[4], "1.5");
  EXPECT_EQ(fields[9], "9");
  for (int i = 2; i < lines.size(); ++i) {
    const QList<QByteArray> later = lines[i].split(';');
    ASSERT_EQ(later.size(), 10);
    EXPECT_TRUE(later[2].isEmpty());
    EXPECT_EQ(later[3].toInt(), 100 + i);
  }
  EXPECT_EQ(f.cache->CsvRowCount, 12);

  // A new start: a new file with the header, the formula again and a count from 0.
  f.startLog();
  f.add(113, 10);
  f.step();
  f.step();
  EXPECT_EQ(f.count.text(), QStringLiteral("10"));
  f.log.DSO_CsvStopLogging();
  const QList<QByteArray> again = f.lines();
  ASSERT_EQ(again.size(), 11);
  EXPECT_EQ(again[1].split(';')[2], "=A2+B2/86400000");
  EXPECT_EQ(again[1].split(';')[3], "113");
}

TEST(RecorderLog, ConnectionLossRowsWhileTheLinkIsDown) {
  LogFixture f;
  f.startLog();
  f.log.DSO_CsvWriteConnectionLost();
  f.log.DSO_CsvWriteConnectionLost();
  f.add(1, 10);
  f.step();
  f.log.DSO_CsvStopLogging();
  const QList<QByteArray> lines = f.lines();
  ASSERT_EQ(lines.size(), 1 + 2 + 10);
  EXPECT_EQ(lines[1], "2026-03-05 14:07:09;250;=A2+B2/86400000;Connection Lost!");
  EXPECT_EQ(lines[2], "2026-03-05 14:07:09;250;;Connection Lost!");
  EXPECT_TRUE(lines[3].split(';')[2].isEmpty());
  EXPECT_EQ(f.cache->CsvRowCount, 10);
}

TEST(RecorderLog, HeldBackPointWaitsThenIsSkipped) {
  LogFixture f;
  f.startLog();
  f.add(1, 10, 4, 5);  // id 4 lacks channel 6
  f.step();
  EXPECT_EQ(f.cache->CsvRowCount, 3);  // ids 1 to 3; id 4 holds the rest back
  // Its value arrives late: the rows follow in order.
  f.cache->DSO_AddDataPointToCache(5, 4, 9.0f);
  f.add(11, 10, 15, 2);  // id 15 lacks channel 3 for good
  f.step();
  EXPECT_EQ(f.cache->CsvRowCount, 14);
  f.add(21, 10);
  f.step(1000);
  EXPECT_EQ(f.cache->CsvRowCount, 14);  // still within the wait
  f.step(RecorderLog::kSkipAfterMs);
  EXPECT_EQ(f.cache->CsvRowCount, 29);
  f.log.DSO_CsvStopLogging();
  const QList<QByteArray> lines = f.lines();
  ASSERT_EQ(lines.size(), 1 + 29);
  int expected = 1;
  for (int i = 1; i < lines.size(); ++i, ++expected) {
    if (expected == 15) ++expected;
    EXPECT_EQ(lines[i].split(';')[3].toInt(), expected) << i;
  }
}

}  // namespace
}  // namespace vkc
