// The real-time log: start and stop with the dialog, the header, data rows with the formula
// in the first row only, connection-loss rows, slot order, a point that never fills, and a
// file that stops taking rows (a file-size limit stands in for a full disk); a path chosen in
// the dialog that holds no regular file.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
  Control status{ControlKind::Label, QStringLiteral("label_status"), QStringLiteral("Connected")};
  RecorderLog log{*cache, dialogs, {start, stop, count, status}, [this] { return now; }};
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

// A file-size limit makes writes past it fail (EFBIG) or come out short, as a full disk
// does, deterministically and without privileges. SIGXFSZ is ignored so that the log sees
// the error instead of the process ending.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
  }
  ~FileSizeLimit() {
    lift();
    ::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  void limitTo(qint64 bytes) {
    rlimit limit = saved_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  void lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

// The sample ids of the data rows, and the texts of the other rows as they come.
QList<QByteArray> idsAndNotes(const QList<QByteArray>& lines) {
  QList<QByteArray> out;
  for (qsizetype i = 1; i < lines.size(); ++i) out << lines[i].split(';')[3];
  return out;
}

QList<QByteArray> ids(int first, int n) {
  QList<QByteArray> out;
  for (int i = 0; i < n; ++i) out << QByteArray::number(first + i);
  return out;
}

TEST(RecorderLog, AFileThatStopsTakingRowsKeepsThemInOrderWithoutAPartialLine) {
  LogFixture f;
  FileSizeLimit limit;
  f.startLog();
  f.add(1, 10);
  f.step();
  const qint64 tenRows = fileSize(f.path);
  // Room for part of one more row only.
  limit.limitTo(tenRows + 30);
  f.add(11, 10);
  f.step();
  EXPECT_EQ(fileSize(f.path), tenRows);  // the partial row is cut away
  EXPECT_EQ(f.cache->CsvRowCount, 10);
  EXPECT_EQ(f.log.waitingRows(), 10U);
  ASSERT_EQ(f.dialogs.messages().size(), 1U);
  EXPECT_TRUE(f.dialogs.messages()[0].text.startsWith(QLatin1String("The real time log cannot be written (File too large).")));
  EXPECT_EQ(f.dialogs.messages()[0].icon, MessageIcon::Warning);
  EXPECT_EQ(f.status.text(), QStringLiteral("Real Time Log cannot be written (File too large): 10 rows wait in memory"));

  f.log.DSO_CsvWriteConnectionLost();
  f.add(21, 10);
  f.step();
  EXPECT_EQ(f.dialogs.messages().size(), 1U);  // told once
  EXPECT_EQ(f.status.text(), QStringLiteral("Real Time Log cannot be written (File too large): 21 rows wait in memory"));
  EXPECT_EQ(f.count.text(), QStringLiteral("10"));

  limit.lift();
  f.add(31, 10);
  f.step();
  EXPECT_EQ(f.log.waitingRows(), 0U);
  EXPECT_EQ(f.cache->CsvRowCount, 40);
  EXPECT_EQ(f.status.text(), QStringLiteral("Connected"));
  f.log.DSO_CsvStopLogging();
  EXPECT_EQ(f.dialogs.messages().size(), 1U);
  EXPECT_EQ(idsAndNotes(f.lines()), ids(1, 20) + QList<QByteArray>{"Connection Lost!"} + ids(21, 20));
}

TEST(RecorderLog, TheWaitIsBoundedAndTheLossIsWrittenIntoTheLog) {
  LogFixture f;
  FileSizeLimit limit;
  f.startLog();
  f.add(1, 10);
  f.step();
  limit.limitTo(fileSize(f.path));
  // 1000 rows more than the wait holds.
  const int extra = 1000;
  const int rows = static_cast<int>(RecorderLog::kMaxWaitingRows) + extra;
  ASSERT_LT(rows + 11, 65536);  // the ids stay unique
  for (int first = 11; first < 11 + rows; first += 10) {
    f.add(first, 10);
    f.step();
  }
  EXPECT_EQ(f.log.waitingRows(), RecorderLog::kMaxWaitingRows);
  limit.lift();
  f.step();
  f.log.DSO_CsvStopLogging();
  const QList<QByteArray> lines = f.lines();
  ASSERT_EQ(lines.size(), 1 + 10 + 1 + static_cast<int>(RecorderLog::kMaxWaitingRows));
  EXPECT_EQ(idsAndNotes(lines.mid(0, 11)), ids(1, 10));
  EXPECT_EQ(lines[11].split(';')[3], QByteArray::number(extra) + " rows lost: the log could not be written");
  EXPECT_EQ(lines[12].split(';')[3], QByteArray::number(11 + extra));
  EXPECT_EQ(lines.last().split(';')[3], QByteArray::number(10 + rows));
  EXPECT_EQ(f.cache->CsvRowCount, 10 + static_cast<int>(RecorderLog::kMaxWaitingRows));
}

TEST(RecorderLog, ALogThatCannotBeStartedLeavesNoFile) {
  struct Case {
    const char* what;
    bool existed;
  };
  for (const Case& c : {Case{"a new file", false}, Case{"a file it replaces", true}}) {
    SCOPED_TRACE(c.what);
    LogFixture f;
    if (c.existed) {
      QFile old(f.path);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("an older log\r\n");
    }
    {
      FileSizeLimit limit;
      limit.limitTo(10);  // not even the header fits
      f.startLog();
    }
    ASSERT_EQ(f.dialogs.messages().size(), 1U);
    EXPECT_EQ(f.dialogs.messages()[0].text, QStringLiteral("File is not writable."));
    EXPECT_FALSE(f.log.logging());
    EXPECT_FALSE(QFileInfo::exists(f.path));
  }
}

TEST(RecorderLog, StartLoggingTakesOnlyARegularFileAndNeverWaitsOnAFifo) {
  struct Case {
    const char* what;
    bool fifo;
    bool reader;  // someone has the FIFO open for reading
    QString path;
  };
  const Case cases[] = {
      {"a FIFO nobody reads", true, false, {}},
      {"a FIFO with a reader", true, true, {}},
      {"a device", false, false, QStringLiteral("/dev/null")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogFixture f;
    int reader = -1;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(QFile::encodeName(f.path).constData(), 0600), 0);
      if (c.reader) reader = ::open(QFile::encodeName(f.path).constData(), O_RDONLY | O_NONBLOCK);
    } else {
      f.path = c.path;
    }
    f.startLog();
    ASSERT_EQ(f.dialogs.messages().size(), 1U);
    EXPECT_EQ(f.dialogs.messages()[0].text, QStringLiteral("File is not writable."));
    EXPECT_FALSE(f.log.logging());
    EXPECT_TRUE(f.start.enabled());
    if (reader >= 0) {
      char byte = 0;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing is written into the FIFO";
      ::close(reader);
    }
    if (c.fifo) EXPECT_FALSE(QFileInfo(f.path).isFile()) << "the FIFO stays where it was";
  }
}

}  // namespace
}  // namespace vkc
