// "Write Config" in the window against the in-process controller: what the status line and the
// event list say the write did, the rows it leaves in the controller's journal, a journal that
// cannot be written, and values that look stale while the controller is gone.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "params/write_journal.h"
#include "remote/remote_reply.h"
#include "tests/files/files_fixture.h"

namespace vkc::test {
namespace {

constexpr std::uint32_t kSerialNumber = 0x02010001;

struct JournalWindowTest : FilesFixture, ::testing::Test {
  JournalWindowTest() { EXPECT_TRUE(sim.setParameter(kSerialNumber, 1, 4711)); }

  void writeConfig() {
    control("button_WriteConfig").click();
    form.CommunicationManagement();
  }
  QString status() { return control("label_status").text(); }
  QString journalPath() const {
    return dir.filePath(QStringLiteral("data/VKC/VKC Service Software/journal/SN4711.csv"));
  }
  // The journal's rows without their time, which the test cannot know.
  QStringList journalRows() {
    QStringList rows = QString::fromUtf8(readAll(journalPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_FALSE(rows.isEmpty());
    if (rows.isEmpty()) return rows;
    EXPECT_EQ(rows.takeFirst(), QLatin1String(WriteJournal::kHeader));
    static const QRegularExpression utcTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z;"));
    for (QString& row : rows) {
      EXPECT_TRUE(utcTime.match(row).hasMatch()) << row.toStdString();
      row.remove(utcTime);
    }
    return rows;
  }
  QStringList events() { return control("listBox_Events").items(); }
  QString remote(const QString& request) {
    RemoteReply reply;
    ProcessMessage(request, form.remoteCommands(), reply);
    return QString::fromLatin1(reply.finish(QStringLiteral("OK")));
  }
};

TEST_F(JournalWindowTest, TheStatusLineAndTheEventListCountWhatTheWriteDid) {
  connect();
  // An entry made for another controller: typed while the tool knew a unit with serial 815.
  form.params().entries().controllerConnected(815);
  control("textBox_PAR_TEMP1_REGUL_TI").setText(QStringLiteral("200"));
  form.params().entries().controllerConnected(4711);

  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("500"));  // above the limit of 400
  control("textBox_PAR_TEMP1_REGUL_KP").setText(QStringLiteral("abc"));
  writeConfig();

  const QString summary = QStringLiteral(
      "Write Config: 1 written, 1 limited (CH2 Target Object Temp 500 \u2192 400), 1 not a number (CH1 Kp); "
      "1 entry left out: made for serial number 815, the connected controller has 4711");
  EXPECT_EQ(status(), summary);
  ASSERT_FALSE(events().isEmpty());
  EXPECT_TRUE(events().last().endsWith(QStringLiteral("  ") + summary)) << events().last().toStdString();

  // The limited entry went as the limit; the one that is no number stays, not sent.
  EXPECT_EQ(control("label_PAR_TEMP2_REGUL_NOM").tag(), QStringLiteral("400"));
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_KP").text(), QStringLiteral("abc"));
  EXPECT_TRUE(simLink.payloadsStartingWith("PS0002001C01").empty());
}

TEST_F(JournalWindowTest, EveryValueSentLeavesARowWithItsSourceBeforeAfterAndResult) {
  connect();
  const QString file = path("cell 7.ini");
  ASSERT_TRUE(writeAll(file, "[SRV_PAR]\r\nlabel_PAR_TEMP2_REGUL_KP=12.5\r\n"));
  importFrom(file);
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("500"));
  ASSERT_EQ(remote(QStringLiteral("Set Parameter|Temperature Control.CH1 Nominal Temperature.Target Object Temp|31")),
            QStringLiteral(">OK\r\n"));
  writeConfig();

  // Sweep order; "before" is what the window showed, "after" what went to the controller.
  EXPECT_EQ(journalRows(), (QStringList{
                               "remote;label_PAR_TEMP1_REGUL_NOM;25;31;written",
                               "window;label_PAR_TEMP2_REGUL_NOM;25;400;limited",
                               "import of cell 7.ini;label_PAR_TEMP2_REGUL_KP;50;12.5;written",
                           }));

  // The next write adds to the same file; one the controller does not acknowledge says so.
  sim.arm({.kind = sim::FaultKind::NoAnswer, .prefix = "PS0002001401"});
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("32"));
  writeConfig();
  const QStringList rows = journalRows();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows.last(), QStringLiteral("window;label_PAR_TEMP1_REGUL_NOM;31;32;not acknowledged"));
}

TEST_F(JournalWindowTest, ARefusedValueIsJournalledWithTheControllersErrorNumber) {
  connect();
  sim.arm({.kind = sim::FaultKind::ErrorAnswer, .prefix = "PS0002001402", .errorCode = 7});
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("35"));
  writeConfig();
  EXPECT_EQ(journalRows(), QStringList{"window;label_PAR_TEMP2_REGUL_NOM;25;35;refused with error 7"});
}

TEST_F(JournalWindowTest, AJournalThatCannotBeWrittenIsReportedAndTheWriteStillHappens) {
  connect();
  // A file where the journal's folder would be.
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data/VKC/VKC Service Software"))));
  ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("data/VKC/VKC Service Software/journal")), "in the way"));
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  writeConfig();

  EXPECT_EQ(control("label_PAR_TEMP1_REGUL_NOM").tag(), QStringLiteral("30"));
  EXPECT_TRUE(control("textBox_PAR_TEMP1_REGUL_NOM").text().isEmpty());
  EXPECT_TRUE(status().startsWith(QStringLiteral("Write Config: 1 written; journal "))) << status().toStdString();
  EXPECT_TRUE(status().contains(QStringLiteral("not written (1 row kept for the next write): ")))
      << status().toStdString();
  EXPECT_TRUE(events().last().contains(QStringLiteral("not written (1 row kept for the next write)")));

  // Once the way is clear, the kept row goes first with the next write's.
  ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("data/VKC/VKC Service Software/journal"))));
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("31"));
  writeConfig();
  EXPECT_EQ(status(), QStringLiteral("Write Config: 1 written"));
  EXPECT_EQ(journalRows(), (QStringList{"window;label_PAR_TEMP1_REGUL_NOM;25;30;written",
                                        "window;label_PAR_TEMP1_REGUL_NOM;30;31;written"}));
}

TEST_F(JournalWindowTest, TheAccessCodeNeverReachesTheJournal) {
  connect();
  control("textBox_login").setText(QStringLiteral("plumo"));
  control("button_login").click();
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  writeConfig();
  const QByteArray journal = readAll(journalPath());
  ASSERT_FALSE(journal.isEmpty());
  EXPECT_FALSE(journal.toLower().contains("plumo"));
}

TEST_F(JournalWindowTest, ValuesLookStaleWhileTheControllerIsGoneAndLiveAfterTheNextFullRead) {
  Control& value = control("label_PAR_TEMP1_REGUL_NOM");
  Control& quick = control("label_Bar_ObjectTemp1");
  EXPECT_TRUE(value.stale()) << "before any connection the values are nobody's";
  connect();
  EXPECT_FALSE(value.stale());
  EXPECT_FALSE(quick.stale());

  simLink.lose = [](const std::string&) { return true; };
  form.CommunicationManagement();
  ASSERT_FALSE(form.link().gbServiceComOK);
  EXPECT_TRUE(value.stale());
  EXPECT_TRUE(quick.stale());
  EXPECT_TRUE(status().startsWith(QStringLiteral("Controller gone since "))) << status().toStdString();
  ASSERT_GE(events().size(), 1);
  EXPECT_TRUE(events().last().contains(QStringLiteral("Link lost at "))) << events().last().toStdString();

  // A connection whose full read breaks off leaves them stale.
  simLink.lose = [](const std::string& payload) { return payload.rfind("?PX", 0) == 0; };
  connect();
  EXPECT_TRUE(value.stale());

  simLink.lose = nullptr;
  connect();
  EXPECT_FALSE(value.stale());
  EXPECT_FALSE(quick.stale());
  EXPECT_FALSE(status().startsWith(QStringLiteral("Controller gone since "))) << status().toStdString();
  const QRegularExpression regained(QStringLiteral("Link regained at \\d\\d:\\d\\d:\\d\\d after an outage of \\d+ s$"));
  EXPECT_TRUE(std::any_of(events().begin(), events().end(),
                          [&](const QString& line) { return regained.match(line).hasMatch(); }))
      << events().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace vkc::test
