// The "Lookup Table" remote command in the real window against the in-process simulated
// controller: a table file loaded, downloaded and followed to 100 %, the page's preconditions
// as refusals, a channel's cancel, and bad requests that change nothing.

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "feature/file_target.h"
#include "lut/lut_csv_file.h"
#include "lut/lut_download.h"
#include "tests/lut/lut_window_fixture.h"

namespace vkc::test {
namespace {

struct LutRemote : ::testing::Test, LutWindow {
  LutRemote() { form.requests().CommSetTimeout(STimeout_Normal); }

  // The sub-reply of one "Lookup Table" request, as run from a request line (before the line is
  // finished: a request handed to the cycle answers with the placeholder for its fate).
  QString remote(const QString& fields) {
    form.remoteCommands().beginLine();
    return form.remoteCommands().run(fields.split(QLatin1Char('|'))).value_or(QStringLiteral("<no reply>"));
  }
  QString write(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  QString status(int channel = 1) { return remote(QStringLiteral("Lookup Table|Get Status|%1").arg(channel)); }
};

TEST_F(LutRemote, LoadDownloadAndFollowTheStatusToAHundred) {
  const QString table = write("ramp.csv", tableOf(40));
  EXPECT_EQ(status(), QStringLiteral("|0||0"));
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Download|1")),
            QStringLiteral("ERROR Exception: no Lookup Table is loaded"));

  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Load|") + table), QStringLiteral("OK"));
  EXPECT_EQ(control("label_LUT_LoadedFile").text(), QStringLiteral("Loaded: ramp.csv (40 records)"));
  EXPECT_EQ(status(2), QStringLiteral("Lookup Table loaded successfully|0|ramp.csv|40"));
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Download|1")),
            QStringLiteral("ERROR Exception: no controller is connected"));
  EXPECT_FALSE(form.flags().gbButton_LUT_Download);

  connect();
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Download|1")), kOkIfCarriedOut);
  // At once, before any page went out: the status is this download's, not a former outcome.
  EXPECT_EQ(status(), QStringLiteral("Start Erasing...|1|ramp.csv|40"));
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Download|2")),
            QStringLiteral("ERROR Exception: a download is already running"));
  std::vector<int> progress;
  for (int i = 0; i < 20 && !status().startsWith(QLatin1String("Download Successful")); ++i) {
    cycle();
    progress.push_back(status().section(QLatin1Char('|'), 1, 1).toInt());
    if (i == 0) {
      EXPECT_EQ(remote(QStringLiteral("Lookup Table|Download|1")),
                QStringLiteral("ERROR Exception: a download is already running"));
    }
  }
  EXPECT_EQ(progress, (std::vector<int>{1, 79, 99, 100}));
  EXPECT_EQ(status(), QStringLiteral("Download Successful|100|ramp.csv|40"));
  EXPECT_TRUE(sim.device().lookupTables().memory().ready());
  EXPECT_EQ(sim.device().lookupTables().memory().record(39).instruction(), 0xFE);

  // A second download starts over from the first page, and the status says so at once.
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Download|2")), kOkIfCarriedOut);
  EXPECT_EQ(status(), QStringLiteral("Start Erasing...|1|ramp.csv|40"));
}

TEST_F(LutRemote, AFailedLoadAnswersTheWindowsTextAndBlocksTheDownload) {
  connect();
  ASSERT_EQ(remote(QStringLiteral("Lookup Table|Load|") + write("good.csv", tableOf(3))), QStringLiteral("OK"));
  // The load error text is the one the window's box shows; its framing characters are escaped.
  const QString bad = write("bad.csv", "Instruction;Field 1;Field 2\nWAIT;TIME;1000\nLIN_RAMP_TIME;9;20.0\nEOF;;\n");
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Load|") + bad),
            QStringLiteral("ERROR Exception: Error in Field1 Value Range on Line 3 (min Value is 10ms)"));
  dialogs.path = bad;
  control("button_LUT_LoadCSVFile").click();
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Error in Field1 Value Range on Line 3 (min Value is 10ms)"));

  EXPECT_EQ(status(), QStringLiteral("Error during Enumeration.|0||0"));
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Download|1")),
            QStringLiteral("ERROR Exception: the last Lookup Table file did not load; load one that does first"));
  simLink.sent.clear();
  for (int i = 0; i < 3; ++i) cycle();
  EXPECT_TRUE(simLink.payloadsStartingWith("?LT").empty());

  // A file name with the reply's framing characters stays one field. (A name with a line
  // break is refused before it is opened, by the window as by the remote load.)
  dialogs.path = write("a|b<c>$d e.csv", tableOf(2));
  control("button_LUT_LoadCSVFile").click();
  EXPECT_EQ(status(), QStringLiteral("Lookup Table loaded successfully|0|a$7Cb$3Cc$3E$24d e.csv|2"));
}

// A load while a download runs is refused and changes nothing, so the status names the file
// whose pages went out; after the download a failed load shows no stale 100.
TEST_F(LutRemote, ALoadWhileADownloadRunsIsRefusedAndTheStatusNamesTheFileSent) {
  connect();
  const QString first = write("A.csv", tableOf(70));
  const QString later = write("C.csv", tableOf(3));
  ASSERT_EQ(remote(QStringLiteral("Lookup Table|Load|") + first), QStringLiteral("OK"));
  ASSERT_EQ(remote(QStringLiteral("Lookup Table|Download|1")), kOkIfCarriedOut);
  // Refused from the request on, before the cycle has begun the download.
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Load|") + later), QStringLiteral("ERROR Exception: a download is running"));
  cycle();
  cycle();
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Load|") + later), QStringLiteral("ERROR Exception: a download is running"));
  EXPECT_EQ(status(), QStringLiteral("Downloading...|45|A.csv|70"));
  downloadToEnd();
  EXPECT_EQ(status(), QStringLiteral("Download Successful|100|A.csv|70"));
  EXPECT_EQ(sim.device().lookupTables().memory().end(), 69U);

  const QString bad = write("bad.csv", "Instruction;Field 1;Field 2\nWAIT;TIME;1\n");
  EXPECT_TRUE(remote(QStringLiteral("Lookup Table|Load|") + bad).startsWith(QLatin1String("ERROR Exception: ")));
  EXPECT_EQ(status(), QStringLiteral("EOF Line missing!|0||0"));
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Load|") + later), QStringLiteral("OK"));
  EXPECT_EQ(status(), QStringLiteral("Lookup Table loaded successfully|0|C.csv|3"));
}

TEST_F(LutRemote, CancelStopsTheChannelsTableInTheNextCycle) {
  connect();
  EXPECT_EQ(remote(QStringLiteral("Lookup Table|Cancel|2")), kOkIfCarriedOut);
  EXPECT_TRUE(form.flags().gbButton_LUT2_Cancel);
  EXPECT_FALSE(form.flags().gbButton_LUT1_Cancel);
  simLink.sent.clear();
  cycle();
  EXPECT_EQ(simLink.payloadsStartingWith("VS"), (std::vector<std::string>{"VSCB210200000001"}));
}

TEST_F(LutRemote, BadRequestsAreRefusedAndChangeNothing) {
  connect();
  ASSERT_EQ(remote(QStringLiteral("Lookup Table|Load|") + write("good.csv", tableOf(3))), QStringLiteral("OK"));
  const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString big = write("big.csv", QByteArray(kMaxFileTargetBytes + 1, 'x'));
  struct Case {
    QString request;
    QString reply;
  };
  const QString notAChannel = QStringLiteral("ERROR Exception: field 2 \"%1\" is not a channel (1 or 2)");
  const Case cases[] = {
      {QStringLiteral("Lookup Table"), QStringLiteral("ERROR Exception: field 1 is missing")},
      {QStringLiteral("Lookup Table|Run|1"), QStringLiteral("ERROR Exception: unknown sub command \"Run\"")},
      {QStringLiteral("Lookup Table|Download"), QStringLiteral("ERROR Exception: field 2 is missing")},
      {QStringLiteral("Lookup Table|Download|0"), notAChannel.arg(0)},
      {QStringLiteral("Lookup Table|Download|3"), notAChannel.arg(3)},
      {QStringLiteral("Lookup Table|Download|01"), notAChannel.arg(QStringLiteral("01"))},
      {QStringLiteral("Lookup Table|Download| 1"), notAChannel.arg(QStringLiteral(" 1"))},
      {QStringLiteral("Lookup Table|Cancel|x"), notAChannel.arg(QStringLiteral("x"))},
      {QStringLiteral("Lookup Table|Cancel|"), notAChannel.arg(QString())},
      {QStringLiteral("Lookup Table|Get Status|-1"), notAChannel.arg(-1)},
      {QStringLiteral("Lookup Table|Load"), QStringLiteral("ERROR Exception: field 2 is missing")},
      {QStringLiteral("Lookup Table|Load|"), QStringLiteral("ERROR Exception: the path is empty")},
      {QStringLiteral("Lookup Table|Load|") + fifo,
       QStringLiteral("ERROR Exception: the path names a FIFO, not a regular file")},
      {QStringLiteral("Lookup Table|Load|/dev/zero"),
       QStringLiteral("ERROR Exception: the path names a device, not a regular file")},
      {QStringLiteral("Lookup Table|Load|") + dir.path(),
       QStringLiteral("ERROR Exception: the path names a directory, not a regular file")},
      {QStringLiteral("Lookup Table|Load|") + big,
       QStringLiteral("ERROR Exception: the file holds 16777217 bytes, more than the 16 MiB allowed")},
      {QStringLiteral("Lookup Table|Load|a") + QChar(0x1B) + QStringLiteral("b.csv"),
       QStringLiteral("ERROR Exception: the path holds a control character (code 27)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.toStdString());
    EXPECT_EQ(remote(c.request), c.reply);
    EXPECT_EQ(control("label_LUT_LoadedFile").text(), QStringLiteral("Loaded: good.csv (3 records)"));
    EXPECT_EQ(info(), QStringLiteral("Lookup Table loaded successfully"));
    EXPECT_FALSE(form.flags().gbButton_LUT_Download);
    EXPECT_FALSE(form.flags().gbButton_LUT1_Cancel || form.flags().gbButton_LUT2_Cancel);
    EXPECT_TRUE(dialogs.messages().empty());
  }
}

TEST_F(LutRemote, TheFilesOfOneLineShareTheReadAllowance) {
  // Two table files that together hold more than one line may read: the second is refused
  // before it is read, and the first stays loaded.
  // Blank at the end, so the reader has one line to drop rather than millions.
  QByteArray padded = tableOf(2);
  padded += QByteArray(kLutCsvMaxBytes - padded.size(), ' ');
  const QString first = write("first.csv", padded);
  const QString second = write("second.csv", padded);
  const QString third = write("third.csv", padded);
  const QString fourth = write("fourth.csv", padded);
  const QString fifth = write("fifth.csv", padded);
  form.remoteCommands().beginLine();
  const auto load = [this](const QString& path) {
    return form.remoteCommands().run({QStringLiteral("Lookup Table"), QStringLiteral("Load"), path}).value_or(QString());
  };
  EXPECT_EQ(load(first), QStringLiteral("OK"));
  EXPECT_EQ(load(second), QStringLiteral("OK"));
  EXPECT_EQ(load(third), QStringLiteral("OK"));
  EXPECT_EQ(load(fourth), QStringLiteral("OK"));
  EXPECT_EQ(load(fifth),
            QStringLiteral("ERROR Exception: the files read by one line may hold 16 MiB together; nothing was done"));
  EXPECT_EQ(control("label_LUT_LoadedFile").text(), QStringLiteral("Loaded: fourth.csv (2 records)"));
}

}  // namespace
}  // namespace vkc::test
