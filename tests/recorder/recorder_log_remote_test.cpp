// The "Recorder Log" remote command in the real window against the in-process simulated
// controller: the real-time log started into a file, filled by the recorder and stopped, as
// its two buttons do; refusals that leave the logger as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "sim/catalogue.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

using namespace std::chrono_literals;

// Ten column titles, then an empty eleventh field and the format hint in the twelfth, so the
// header splits into more fields than the ten of a data row. It carries no line end, which is why
// the tests trim a line before comparing.
constexpr char kHeader[] =
    "DateTime; ms; Time; id; CH1 Object Temp; CH1 Current; CH1 CtrlV; CH2 Object Temp; CH2 Current; CH2 CtrlV;;"
    "Recommended format for Row C: TT.MM.JJ hh:mm:ss.000 or TT.MM.JJ hh:mm:ss,000";

// The speed is set in the constructor, so the simulated controller already has it when a test
// calls connect().
struct RecorderLogRemote : ::testing::Test, Form1Harness {
  RecorderLogRemote() { sim.setParameter(sim::pid::kControlSpeed, 1, 0); }  // 10 samples per second

  // The line is split at each '|', so a path must not hold that character. A trailing '|' yields
  // an empty last field, which is how "Start|" (empty path) differs from "Start" (field missing).
  // A command that returns nothing shows up as "<no reply>" instead of passing for an empty reply.
  QString remote(const QString& line) {
    form.remoteCommands().beginLine();
    return form.remoteCommands().run(line.split(QLatin1Char('|'))).value_or(QStringLiteral("<no reply>"));
  }
  // Each pass moves the simulated controller by 100 ms and then lets the window do one
  // communication cycle, so run(3) is 30 passes and does not wait for real seconds.
  void run(int seconds) {
    for (int i = 0; i < 10 * seconds; ++i) {
      sim.advance(100ms);
      form.CommunicationManagement();
    }
  }
  // Reads the state from the buttons, as a user would see it, and also checks that exactly one of
  // the two is enabled.
  bool logging() {
    const bool started = control("button_DSO_StopLogging").enabled();
    EXPECT_NE(started, control("button_DSO_StartLogging").enabled());
    return started;
  }
  // The newline that ends the last row leaves an empty element after the split; dropping it makes
  // the size the header plus the rows. Each line keeps its '\r'.
  static QList<QByteArray> linesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
};

TEST_F(RecorderLogRemote, StartAndStopWriteTheLogFile) {
  connect();
  run(1);
  const QString path = dir.filePath(QStringLiteral("remote log.csv"));
  EXPECT_EQ(remote(QStringLiteral("Recorder Log|Start|") + path), QStringLiteral("OK"));
  EXPECT_TRUE(logging());
  EXPECT_EQ(remote(QStringLiteral("Recorder Log|Start|") + dir.filePath(QStringLiteral("other.csv"))),
            QStringLiteral("ERROR Exception: the real time log is already running"));
  // The refusal has to come before the second file is created.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other.csv"))));
  run(3);
  EXPECT_EQ(remote(QStringLiteral("Recorder Log|Stop")), QStringLiteral("OK"));
  EXPECT_FALSE(logging());
  const qint64 size = QFileInfo(path).size();
  run(1);
  EXPECT_EQ(QFileInfo(path).size(), size) << "nothing is written after the stop";

  const QList<QByteArray> lines = linesOf(path);
  // Three seconds give about 30 rows, so 20 lines leave room for a slow start.
  ASSERT_GE(lines.size(), 20);  // about 10 samples a second, the first ones still on their way
  EXPECT_EQ(lines[0].trimmed(), QByteArray(kHeader));
  // The header is row 1 of the sheet, so the first sample is row 2. B2 holds milliseconds, and a
  // day has 86400000 of them.
  EXPECT_EQ(lines[1].split(';').value(2), "=A2+B2/86400000");
  for (qsizetype i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].trimmed().split(';').size(), 10) << i;
  // The counter shows the rows written before the last recorder step's.
  const int counted = control("label_DSO_NrOfLogEntrys").text().toInt();
  // The header is not counted: with 31 lines there are 30 rows, and the counter may show 28 to 30.
  EXPECT_LE(counted, lines.size() - 1);
  EXPECT_GE(counted, lines.size() - 3);

  EXPECT_EQ(remote(QStringLiteral("Recorder Log|Stop")), QStringLiteral("ERROR Exception: the real time log is not running"));
  // A new start replaces the file, with only the new samples.
  EXPECT_EQ(remote(QStringLiteral("Recorder Log|Start|") + path), QStringLiteral("OK"));
  run(1);
  EXPECT_EQ(remote(QStringLiteral("Recorder Log|Stop")), QStringLiteral("OK"));
  // One second gives about 10 rows and the header. Appending to the first log, which had at least
  // 20 lines, would exceed this limit.
  EXPECT_LT(linesOf(path).size(), 15);
}

TEST_F(RecorderLogRemote, AFileThatCannotBeWrittenIsRefusedAndLeavesNothing) {
  const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString missingDir = dir.filePath(QStringLiteral("missing/log.csv"));
  struct Case {
    QString request;
    // A reply that ends in a space is only the beginning of the expected text.
    QString reply;
  };
  const Case cases[] = {
      {QStringLiteral("Recorder Log"), QStringLiteral("ERROR Exception: field 1 is missing")},
      {QStringLiteral("Recorder Log|Begin|x.csv"), QStringLiteral("ERROR Exception: unknown sub command \"Begin\"")},
      {QStringLiteral("Recorder Log|Start"), QStringLiteral("ERROR Exception: field 2 is missing")},
      {QStringLiteral("Recorder Log|Start|"), QStringLiteral("ERROR Exception: the path is empty")},
      {QStringLiteral("Recorder Log|Start|") + fifo,
       QStringLiteral("ERROR Exception: the path names a FIFO, not a regular file")},
      {QStringLiteral("Recorder Log|Start|/dev/null"),
       QStringLiteral("ERROR Exception: the path names a device, not a regular file")},
      {QStringLiteral("Recorder Log|Start|") + dir.path(),
       QStringLiteral("ERROR Exception: the path names a directory, not a regular file")},
      {QStringLiteral("Recorder Log|Start|") + missingDir,
       QStringLiteral("ERROR Exception: File is not writable. ")},  // followed by the system's reason
      {QStringLiteral("Recorder Log|Stop"), QStringLiteral("ERROR Exception: the real time log is not running")},
  };
  // No connect() comes first, so these refusals do not depend on a connection.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.toStdString());
    const QString reply = remote(c.request);
    // The second form also demands text after the prefix, so a missing system reason fails.
    EXPECT_TRUE(reply == c.reply || (c.reply.endsWith(QLatin1Char(' ')) && reply.startsWith(c.reply) &&
                                     reply.size() > c.reply.size()))
        << reply.toStdString();
    EXPECT_FALSE(logging());
    // A remote caller gets the error in the reply; no message box may open for it.
    EXPECT_TRUE(dialogs.messages().empty());
  }
  EXPECT_FALSE(QFile::exists(missingDir));
  EXPECT_EQ(QFileInfo(fifo).isFile(), false);
}

TEST_F(RecorderLogRemote, AnOldLogOfAnySizeIsReplacedNotRead) {
  const QString path = dir.filePath(QStringLiteral("old log.csv"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_TRUE(old.resize(64LL * 1024 * 1024));  // sparse: far above what a read may take
  }
  connect();
  EXPECT_EQ(remote(QStringLiteral("Recorder Log|Start|") + path), QStringLiteral("OK"));
  run(1);
  EXPECT_EQ(remote(QStringLiteral("Recorder Log|Stop")), QStringLiteral("OK"));
  const QList<QByteArray> lines = linesOf(path);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines[0].trimmed(), QByteArray(kHeader));
  // About ten short rows stay far below 64 KiB, while a file that was not truncated would still
  // have its 64 MiB.
  EXPECT_LT(QFileInfo(path).size(), 64 * 1024);
}

}  // namespace
}  // namespace vkc::test
