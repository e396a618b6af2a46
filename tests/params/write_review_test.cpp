// The review before "Write Config" in the window: which entries it lists with which marks,
// what "Write selected" sends and keeps, that Cancel sends nothing, and when there is no table
// (the setting off, a program driving the tool). "Discard Entries" empties every "New" box.

#include <gtest/gtest.h>

#include "controls/colors.h"
#include "files/import_marks.h"
#include "params/entry_owners.h"
#include "params/service_actions_feature.h"
#include "remote/connection_commands.h"
#include "remote/remote_reply.h"
#include "tests/files/files_fixture.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

constexpr std::uint32_t kSerialNumber = 0x02010001;
constexpr std::uint32_t kTargetTemperature = 0x00020014;  // float, -200 ... 400 in the simulated controller
constexpr std::uint32_t kKp = 0x0002001C;

struct WriteReviewTest : FilesFixture, ::testing::Test {
  WriteReviewTest() {
    EXPECT_TRUE(sim.setParameter(kSerialNumber, 1, 4711));
    EXPECT_TRUE(other.setParameter(kSerialNumber, 1, 4712));
    connect();
  }

  void writeConfig() {
    control("button_WriteConfig").click();
    form.CommunicationManagement();
  }
  // The row of the last table shown whose setting is `setting`; nullptr when it has none.
  const ReviewTableRow* row(const char* setting) const {
    if (dialogs.tables().empty()) return nullptr;
    for (const ReviewTableRow& line : dialogs.tables().back().rows) {
      if (line.cells.value(1) == QLatin1String(setting)) return &line;
    }
    return nullptr;
  }
  static bool marked(const ReviewTableRow& line, const char* mark) {
    return line.marks.join(QLatin1Char('|')).contains(QLatin1String(mark));
  }
  QString status() { return control("label_status").text(); }

  sim::Controller other{sim::ControllerOptions{2, true}};
  SimFrameLink otherLink{other};
};

TEST_F(WriteReviewTest, TheTableShowsEveryPendingEntryWithWhatItWouldDo) {
  // One made for another controller, one imported from a file, one beyond the limits, one no
  // number, one plain list entry.
  connectTo(other, otherLink);
  control("textBox_PAR_TEMP1_REGUL_KP").setText(QStringLiteral("12"));
  connect();
  const QString file = path("saved.ini");
  ASSERT_TRUE(writeAll(file, "[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=31\r\n"));
  importFrom(file);
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("500"));
  control("textBox_PAR_TEMP2_REGUL_KP").setText(QStringLiteral("abc"));
  Control& list = control("comboBox_PAR_TEC1_MODE");
  ASSERT_GT(list.items().size(), 2);
  list.setSelectedIndex(2);

  dialogs.queueReview(std::nullopt);
  simLink.sent.clear();
  writeConfig();

  ASSERT_EQ(dialogs.tables().size(), 1u);
  const ReviewTable& table = dialogs.tables().back();
  EXPECT_EQ(table.acceptText, QStringLiteral("Write selected"));
  EXPECT_EQ(table.columns, (QStringList{"Page", "Setting", "Unit", "Controller", "New value", "Limits"}));
  ASSERT_EQ(table.rows.size(), 5u);
  for (const ReviewTableRow& line : table.rows) EXPECT_TRUE(line.ticked) << line.cells.join(';').toStdString();

  const ReviewTableRow* limited = row("CH2 Target Object Temp");
  ASSERT_NE(limited, nullptr);
  EXPECT_EQ(limited->cells, (QStringList{"Temperature Control", "CH2 Target Object Temp", "°C",
                                          control("label_PAR_TEMP2_REGUL_NOM").text(), "500", "-200 \u2026 400"}));
  EXPECT_TRUE(marked(*limited, "limited: 400 is sent"));
  const ReviewTableRow* notANumber = row("CH2 Kp");
  ASSERT_NE(notANumber, nullptr);
  EXPECT_TRUE(marked(*notANumber, "not a number: not sent"));
  const ReviewTableRow* otherController = row("CH1 Kp");
  ASSERT_NE(otherController, nullptr);
  EXPECT_TRUE(marked(*otherController, "made for serial number 4712: not sent"));
  const ReviewTableRow* imported = row("CH1 Target Object Temp");
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(imported->marks, QStringList{"from file saved.ini"});
  const ReviewTableRow* plain = row("CH1 Output Stage Control Input Selection");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->cells.value(4), list.items().value(2));
  EXPECT_TRUE(plain->marks.isEmpty());

  // Cancel: nothing sent, every entry where it was.
  EXPECT_TRUE(simLink.payloadsStartingWith("PS").empty());
  EXPECT_EQ(sim.parameter(kTargetTemperature, 2), 25.0);
  EXPECT_EQ(control("textBox_PAR_TEMP2_REGUL_NOM").text(), QStringLiteral("500"));
  EXPECT_EQ(list.selectedIndex(), 2);
  EXPECT_EQ(form.params().entries().entries().size(), 5u);
  EXPECT_TRUE(status().contains(QStringLiteral("Write Config cancelled"))) << status().toStdString();
}

TEST_F(WriteReviewTest, WriteSelectedSendsTheTickedRowsAndKeepsTheOthersInTheirBoxes) {
  Control& first = control("textBox_PAR_TEMP1_REGUL_NOM");
  Control& second = control("textBox_PAR_TEMP2_REGUL_NOM");
  first.setText(QStringLiteral("30"));
  second.setText(QStringLiteral("35"));
  dialogs.queueReview(std::vector<bool>{true, false});
  writeConfig();

  ASSERT_EQ(dialogs.tables().size(), 1u);
  ASSERT_EQ(dialogs.tables().back().rows.size(), 2u);
  EXPECT_EQ(dialogs.tables().back().rows[0].cells.value(1), QStringLiteral("CH1 Target Object Temp"));
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 30.0);
  EXPECT_EQ(sim.parameter(kTargetTemperature, 2), 25.0);
  EXPECT_TRUE(first.text().isEmpty());
  EXPECT_EQ(second.text(), QStringLiteral("35"));
  // Kept back on purpose, not failed: no mark of an unwritten entry.
  form.CommunicationManagement();
  EXPECT_EQ(form.params().entries().unwrittenOf(second), Unwritten::No);
  EXPECT_NE(second.backColor(), EntryOwners::kUnwrittenMark);
  EXPECT_TRUE(status().contains(QStringLiteral("1 entry kept back in the review"))) << status().toStdString();

  // The next review lists it again and can send it.
  writeConfig();
  ASSERT_EQ(dialogs.tables().size(), 2u);
  EXPECT_EQ(dialogs.tables().back().rows.size(), 1u);
  EXPECT_EQ(sim.parameter(kTargetTemperature, 2), 35.0);
  EXPECT_TRUE(second.text().isEmpty());
}

TEST_F(WriteReviewTest, NothingTickedWritesNothing) {
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  dialogs.queueReview(std::vector<bool>{false});
  simLink.sent.clear();
  writeConfig();
  EXPECT_TRUE(simLink.payloadsStartingWith("PS").empty());
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("30"));
  EXPECT_TRUE(status().contains(QStringLiteral("no entry ticked"))) << status().toStdString();
  // Nothing stays held back for a later write.
  dialogs.queueReview(std::vector<bool>{true});
  writeConfig();
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 30.0);
}

// While the table is open the cycle and the remote interface go on: an entry that changes or
// appears meanwhile was not what the user ticked.
struct ChangingWhileReviewing : ScriptedDialogs {
  std::optional<std::vector<bool>> reviewTable(const ReviewTable& table) override {
    std::optional<std::vector<bool>> ticks = ScriptedDialogs::reviewTable(table);
    if (change) change();
    return ticks;
  }
  std::function<void()> change;
};

TEST(WriteReviewWhileOpen, OnlyTheEntriesAsTheyWereShownAreWritten) {
  BasicForm1Harness<ChangingWhileReviewing> h;
  h.connect();
  Control& first = h.control("textBox_PAR_TEMP1_REGUL_NOM");
  Control& second = h.control("textBox_PAR_TEMP2_REGUL_NOM");
  first.setText(QStringLiteral("30"));
  h.dialogs.change = [&] {
    first.setText(QStringLiteral("31"));
    second.setText(QStringLiteral("32"));
  };
  h.control("button_WriteConfig").click();
  h.form.CommunicationManagement();
  ASSERT_EQ(h.dialogs.tables().size(), 1u);
  EXPECT_EQ(h.dialogs.tables().back().rows.size(), 1u);
  EXPECT_EQ(h.sim.parameter(kTargetTemperature, 1), 25.0);
  EXPECT_EQ(h.sim.parameter(kTargetTemperature, 2), 25.0);
  EXPECT_EQ(first.text(), QStringLiteral("31"));
  EXPECT_EQ(second.text(), QStringLiteral("32"));
}

TEST_F(WriteReviewTest, WithoutAPersonAtTheWindowOrWithTheSettingOffTheWriteHasNoTable) {
  struct Case {
    const char* how;
    std::function<void(WriteReviewTest&)> write;
  };
  const Case cases[] = {
      {"setting off",
       [](WriteReviewTest& t) {
         t.control("checkBox_ReviewBeforeWriting").setChecked(false);
         t.writeConfig();
       }},
      {"unattended switch",
       [](WriteReviewTest& t) {
         t.form.attendance().unattendedSwitch = true;
         t.writeConfig();
       }},
      {"remote client",
       [](WriteReviewTest& t) {
         t.form.attendance().remoteClientConnected = true;
         RemoteReply reply;
         ProcessMessage(QStringLiteral("Write Config"), t.form.remoteCommands(), reply);
         t.form.CommunicationManagement();
         EXPECT_EQ(QString::fromLatin1(reply.finish(connectionWord(t.form.link()))), QStringLiteral(">OK\r\n"));
       }},
  };
  double target = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    control("checkBox_ReviewBeforeWriting").setChecked(true);
    form.attendance() = Attendance{};
    target += 1;
    control("textBox_PAR_TEMP1_REGUL_NOM").setText(QString::number(target));
    c.write(*this);
    EXPECT_TRUE(dialogs.tables().empty());
    EXPECT_EQ(sim.parameter(kTargetTemperature, 1), target);
  }
}

TEST_F(WriteReviewTest, TheSettingIsOnByDefaultAndKeptInTheSettingsFile) {
  Control& box = control("checkBox_ReviewBeforeWriting");
  EXPECT_TRUE(box.checked());
  box.setChecked(false);
  EXPECT_EQ(settings.value(QLatin1String(ServiceActionsFeature::kReviewBeforeWritingKey)).toBool(), false);
  // The next start reads it back.
  ScriptedDialogs otherDialogs;
  Form1 next{otherDialogs, sleeper, settings};
  EXPECT_FALSE(next.controls()[QStringLiteral("checkBox_ReviewBeforeWriting")].checked());
}

TEST_F(WriteReviewTest, DiscardEntriesEmptiesEveryNewBoxAndTheImportMarks) {
  const QString file = path("saved.ini");
  ASSERT_TRUE(writeAll(file, "[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=31\r\n"));
  importFrom(file);
  ASSERT_EQ(control("label_PAR_TEMP1_REGUL_NOM").backColor(), ImportMarks::kDiffering);
  control("textBox_PAR_TEMP2_REGUL_KP").setText(QStringLiteral("abc"));
  control("comboBox_PAR_TEC1_MODE").setSelectedIndex(1);

  // No keeps them.
  dialogs.queueAnswer(MessageResult::No);
  control("button_DiscardEntries").click();
  EXPECT_EQ(form.params().entries().entries().size(), 3u);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages().back().defaultAnswer, MessageResult::No);

  control("button_DiscardEntries").click();
  EXPECT_TRUE(form.params().entries().entries().empty());
  EXPECT_TRUE(control("textBox_PAR_TEMP1_REGUL_NOM").text().isEmpty());
  EXPECT_TRUE(control("textBox_PAR_TEMP2_REGUL_KP").text().isEmpty());
  EXPECT_EQ(control("comboBox_PAR_TEC1_MODE").selectedIndex(), 0);
  EXPECT_NE(control("label_PAR_TEMP1_REGUL_NOM").backColor(), ImportMarks::kDiffering);
  EXPECT_TRUE(status().contains(QStringLiteral("3 entries discarded"))) << status().toStdString();
  // The write that follows has nothing to send.
  simLink.sent.clear();
  writeConfig();
  EXPECT_EQ(sim.parameter(kKp, 2), other.parameter(kKp, 2));
  EXPECT_TRUE(simLink.payloadsStartingWith("PS").empty());
}

}  // namespace
}  // namespace vkc::test
