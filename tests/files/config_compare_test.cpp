// "Compare with File…" and the remote "Compare Config": a file's values against the
// controller's, only the differences, nothing changed until the user takes rows over (and then
// as an import of those rows would).

#include <gtest/gtest.h>

#include "files/import_marks.h"
#include "params/entry_owners.h"
#include "remote/remote_reply.h"
#include "tests/files/files_fixture.h"

namespace vkc::test {
namespace {

constexpr std::uint32_t kSerialNumber = 0x02010001;
constexpr std::uint32_t kTargetTemperature = 0x00020014;
constexpr std::uint32_t kKp = 0x0002001C;
constexpr std::uint32_t kObjectAdcRs = 0x02020011;  // calibration block, float

struct ConfigCompareTest : FilesFixture, ::testing::Test {
  ConfigCompareTest() {
    EXPECT_TRUE(sim.setParameter(kSerialNumber, 1, 4711));
    EXPECT_TRUE(other.setParameter(kSerialNumber, 1, 4712));
    connect();
  }

  // The controller's values now, as they were when `file` was saved except for two of them.
  QString savedThenChanged(const char* name) {
    const QString file = path(name);
    exportTo(file);
    EXPECT_TRUE(sim.setParameter(kTargetTemperature, 2, 33.5));
    EXPECT_TRUE(sim.setParameter(kKp, 1, 7));
    control("button_ReadConfig").click();
    form.CommunicationManagement();
    return file;
  }
  void compareWith(const QString& file) { clickWithFile("button_CompareConfig", file); }
  QString remote(const QString& request) {
    RemoteReply reply;
    ProcessMessage(request, form.remoteCommands(), reply);
    return QString::fromLatin1(reply.finish(QStringLiteral("OK")));
  }
  QString status() { return control("label_status").text(); }

  sim::Controller other{sim::ControllerOptions{2, true}};
  SimFrameLink otherLink{other};
};

TEST_F(ConfigCompareTest, TheTableHoldsOnlyTheDifferencesAndTakesOverTheTickedRows) {
  const QString file = savedThenChanged("saved.ini");
  dialogs.queueReview(std::vector<bool>{true, false});
  compareWith(file);

  ASSERT_EQ(dialogs.tables().size(), 1u);
  const ReviewTable& table = dialogs.tables().back();
  EXPECT_EQ(table.acceptText, QStringLiteral("Take over selected"));
  ASSERT_EQ(table.rows.size(), 2u);
  // In the order of the binding table: CH2 target (row 108) before CH1 Kp (row 113).
  EXPECT_EQ(table.rows[0].cells.value(1), QStringLiteral("CH2 Target Object Temp"));
  EXPECT_EQ(table.rows[0].cells.value(3), control("label_PAR_TEMP2_REGUL_NOM").text());
  EXPECT_EQ(table.rows[0].cells.value(4), QStringLiteral("25"));
  EXPECT_EQ(table.rows[1].cells.value(1), QStringLiteral("CH1 Kp"));
  const QString notes = table.notes.join(QLatin1Char('\n'));
  EXPECT_TRUE(notes.contains(QStringLiteral("saved.ini: 2 values differ from the controller, "))) << notes.toStdString();
  EXPECT_TRUE(notes.contains(QStringLiteral(" unchanged, 0 not in file."))) << notes.toStdString();
  EXPECT_FALSE(notes.contains(QStringLiteral("Warning"))) << notes.toStdString();
  // Empty display texts saved from empty ones are no unusable values.
  EXPECT_FALSE(notes.contains(QStringLiteral("not usable"))) << notes.toStdString();

  // Only the ticked row went into the "New" column, as an import of it would have put it.
  Control& taken = control("textBox_PAR_TEMP2_REGUL_NOM");
  EXPECT_EQ(taken.text(), QStringLiteral("25"));
  EXPECT_TRUE(control("textBox_PAR_TEMP1_REGUL_KP").text().isEmpty());
  ASSERT_EQ(form.params().entries().entries().size(), 1u);
  const EntryOwner* owner = form.params().entries().ownerOf(taken);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->source, EntrySource::File);
  EXPECT_EQ(owner->fileName, QStringLiteral("saved.ini"));
  EXPECT_EQ(owner->serialNumber, 4711);
  EXPECT_EQ(control("label_PAR_TEMP2_REGUL_NOM").backColor(), ImportMarks::kDiffering);
  EXPECT_NE(control("label_PAR_TEMP1_REGUL_KP").backColor(), ImportMarks::kDiffering);
  EXPECT_TRUE(status().contains(QStringLiteral("1 value of saved.ini taken over"))) << status().toStdString();
}

TEST_F(ConfigCompareTest, CancelOrAnEqualFileChangesNothing) {
  const QString same = path("same.ini");
  exportTo(same);
  compareWith(same);
  EXPECT_TRUE(dialogs.tables().empty());
  EXPECT_TRUE(status().contains(QStringLiteral("same.ini holds the controller's values"))) << status().toStdString();

  const QString file = savedThenChanged("saved.ini");
  dialogs.queueReview(std::nullopt);
  compareWith(file);
  ASSERT_EQ(dialogs.tables().size(), 1u);
  EXPECT_TRUE(form.params().entries().entries().empty());
  EXPECT_NE(control("label_PAR_TEMP2_REGUL_NOM").backColor(), ImportMarks::kDiffering);
}

TEST_F(ConfigCompareTest, AFileOfAnotherControllerIsComparedWithAWarningAndWithoutItsOwnRows) {
  // The other controller differs in one setting and in its calibration.
  ASSERT_TRUE(other.setParameter(kKp, 1, 7));
  ASSERT_TRUE(other.setParameter(kObjectAdcRs, 1, 1234.5));
  connectTo(other, otherLink);
  const QString file = path("4712.ini");
  exportTo(file);
  connect();
  dialogs.queueReview(std::nullopt);
  compareWith(file);
  ASSERT_EQ(dialogs.tables().size(), 1u);
  const QString notes = dialogs.tables().back().notes.join(QLatin1Char('\n'));
  EXPECT_TRUE(notes.contains(QStringLiteral("Warning: the file was saved from the controller with serial number 4712; "
                                            "the connected controller has 4711.")))
      << notes.toStdString();
  // Its calibration is no difference to take over, as no import takes it from another controller.
  EXPECT_EQ(remote(QStringLiteral("Compare Config|%1").arg(file)), QStringLiteral(">1|label_PAR_TEMP1_REGUL_KP\r\n"));

  // The same calibration saved from this controller is one.
  ASSERT_TRUE(sim.setParameter(kObjectAdcRs, 1, 1234.5));
  control("button_ReadConfig").click();
  form.CommunicationManagement();
  const QString own = path("4711.ini");
  exportTo(own);
  ASSERT_TRUE(sim.setParameter(kObjectAdcRs, 1, 1000));
  control("button_ReadConfig").click();
  form.CommunicationManagement();
  EXPECT_EQ(remote(QStringLiteral("Compare Config|%1").arg(own)), QStringLiteral(">1|label_PAR_ZR_TOBJ_RV1\r\n"));

  // Equal apart from what is left out: the status line still warns.
  ASSERT_TRUE(sim.setParameter(kKp, 1, 7));
  control("button_ReadConfig").click();
  form.CommunicationManagement();
  compareWith(file);
  EXPECT_EQ(dialogs.tables().size(), 1u);
  EXPECT_TRUE(status().contains(QStringLiteral("saved from serial number 4712"))) << status().toStdString();
}

TEST_F(ConfigCompareTest, RemoteCompareAnswersTheDifferingKeysAndChangesNothing) {
  const QString same = path("same.ini");
  exportTo(same);
  EXPECT_EQ(remote(QStringLiteral("Compare Config|%1").arg(same)), QStringLiteral(">0\r\n"));
  const QString file = savedThenChanged("saved.ini");
  EXPECT_EQ(remote(QStringLiteral("Compare Config|%1").arg(file)),
            QStringLiteral(">2|label_PAR_TEMP2_REGUL_NOM|label_PAR_TEMP1_REGUL_KP\r\n"));
  EXPECT_TRUE(form.params().entries().entries().empty());
  EXPECT_NE(control("label_PAR_TEMP2_REGUL_NOM").backColor(), ImportMarks::kDiffering);
  EXPECT_TRUE(dialogs.tables().empty());

  // The path checks of "Import Config".
  ASSERT_TRUE(writeAll(path("prose.ini"), "[SRV_PAR]\r\n; a comment\r\njust words\r\n"));
  struct Case {
    QString line;
    QString reply;
  };
  const Case cases[] = {
      {QStringLiteral("Compare Config|%1").arg(path("none.ini")), QStringLiteral(">ERROR file does not exist\r\n")},
      {QStringLiteral("Compare Config|%1").arg(path("prose.ini")),
       QStringLiteral(">ERROR Exception: the file holds no key=value line, so it is no configuration file\r\n")},
      {QStringLiteral("Compare Config|/%1.ini").arg(QString(1100, QLatin1Char('a'))),
       QStringLiteral(">ERROR Exception: the path is longer than 1023 characters; nothing was done\r\n")},
      {QStringLiteral("Compare Config"), QStringLiteral(">ERROR Exception: field 1 is missing\r\n")},
  };
  for (const Case& c : cases) EXPECT_EQ(remote(c.line), c.reply) << c.line.left(80).toStdString();
}

TEST_F(ConfigCompareTest, AFileThatCannotBeReadIsReportedAndChangesNothing) {
  QByteArray binary(64, '\0');
  ASSERT_TRUE(writeAll(path("binary.ini"), binary));
  compareWith(path("binary.ini"));
  EXPECT_TRUE(dialogs.tables().empty());
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_TRUE(dialogs.messages().back().text.contains(QStringLiteral("binary data"))) << dialogs.messages().back().text.toStdString();
  EXPECT_TRUE(form.params().entries().entries().empty());
}

}  // namespace
}  // namespace vkc::test
