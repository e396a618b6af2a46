// Settings dump files in the real window: the lines "Create File" writes for the entered
// values, and single lines sent with "Send String" to the simulated controller, which checks
// each line's seal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "link/connection_manager.h"
#include "link/crc32_words.h"
#include "tests/files/files_fixture.h"
#include "tests/files/write_failures.h"
#include "tests/support/gone_since.h"

namespace vkc::test {
namespace {

constexpr std::uint32_t kTargetTemperature = 0x00020014;  // float, channel rows 107 and 108
constexpr std::uint32_t kCanOpenNodeId = 0x00010026;      // integer, factor 1
constexpr std::uint32_t kOutputStageInput = 0x00020000;   // selection, offset 0

struct SettingsDumpTest : FilesFixture, ::testing::Test {
  // The seal a line for this controller's firmware must carry, worked out independently of the
  // tool: ID, instance, value, the identification's characters, version x 100 and build.
  std::uint32_t expectedCrc(std::uint32_t id, std::uint32_t inst, std::uint32_t value, std::uint32_t version,
                            std::uint32_t build) const {
    std::vector<std::uint32_t> words{id, inst, value};
    for (const char c : std::string(kIdentificationString)) words.push_back(static_cast<unsigned char>(c));
    words.push_back(version);
    words.push_back(build);
    return CRC32CalcOver(words);
  }
  QByteArray expectedLine(std::uint32_t id, std::uint32_t inst, std::uint32_t value) {
    return expectedLine(id, inst, value, sim.version(), sim.device().identity().build);
  }
  QByteArray expectedLine(std::uint32_t id, std::uint32_t inst, std::uint32_t value, std::uint32_t version,
                          std::uint32_t build) const {
    char line[32];
    std::snprintf(line, sizeof line, "%08X%02X%08X%08X\r\n", id, inst, value,
                  expectedCrc(id, inst, value, version, build));
    return line;
  }

  // "Send String" with `text`, served by the next cycle.
  void send(const QString& text) {
    control("textBox_Send_zrpar_FileString").setText(text);
    control("button_Send_zrpar_String").click();
    dialogs.clear();
    form.CommunicationManagement();
  }
};

TEST_F(SettingsDumpTest, OneSealedLinePerEntryInTableOrder) {
  connect();
  ASSERT_EQ(control("label_uc_Version").text(), QStringLiteral("5.12"));
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("1.5"));
  control("textBox_PAR_CANOPEN_NODEID").setText(QStringLiteral("2.7"));   // cut to 2
  control("comboBox_PAR_TEC1_MODE").setSelectedIndex(3);                  // offset + 3 - 1
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("999"));  // limited to 400
  control("textBox_PAR_TOBJECT1_OVER").setText(QStringLiteral("warm"));   // no number: no line
  simLink.sent.clear();
  const QString file = path("settings.zrpar");
  dumpTo(file);

  const QByteArray expected = expectedLine(kOutputStageInput, 1, 0x00000002) +
                              expectedLine(kCanOpenNodeId, 1, 0x00000002) +
                              expectedLine(kTargetTemperature, 1, 0x3FC00000) +
                              expectedLine(kTargetTemperature, 2, 0x43C80000);
  EXPECT_EQ(readAll(file), expected);
  EXPECT_TRUE(expected.contains("00020014013FC00000"));
  // A dump sends nothing and leaves the entries and the values shown as they were.
  EXPECT_TRUE(simLink.payloadsStartingWith("PS").empty());
  EXPECT_EQ(control("textBox_PAR_CANOPEN_NODEID").text(), QStringLiteral("2.7"));
  EXPECT_EQ(control("comboBox_PAR_TEC1_MODE").selectedIndex(), 3);
  EXPECT_EQ(control("label_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("25"));
  ASSERT_EQ(dialogs.fileRequests.size(), 1U);
  EXPECT_EQ(dialogs.fileRequests[0].dialogName, QStringLiteral("saveFileDialog_zrpar"));
  EXPECT_EQ(dialogs.fileRequests[0].fileName, QStringLiteral("Settings Dump File"));
  EXPECT_EQ(dialogs.fileRequests[0].filter, QStringLiteral("Settings dump file (*.zrpar)|*.zrpar"));
}

TEST_F(SettingsDumpTest, NoEntryGivesAnEmptyFileAndCancellingNoFile) {
  connect();
  const QString file = path("empty.zrpar");
  ASSERT_TRUE(writeAll(file, "old content\r\n"));
  dumpTo(file);
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(QFile(file).size(), 0);

  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  control("button_create_zrparFile").click();  // cancelled
  EXPECT_EQ(QFile(file).size(), 0);
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(SettingsDumpTest, AnEntryOfUnknownTypeGivesNoLine) {
  connect();
  form.params().limits().PAR_LimitStoreInitialize();  // as before the limits were read
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("1.5"));
  control("comboBox_PAR_TEC1_MODE").setSelectedIndex(1);  // selections need no limits
  const QString file = path("untyped.zrpar");
  dumpTo(file);
  EXPECT_EQ(readAll(file), expectedLine(kOutputStageInput, 1, 0));
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("Typ Err"));
}

TEST_F(SettingsDumpTest, VersionThatIsNoNumberWarnsForEveryLine) {
  connect();
  control("label_uc_Version").setText(QStringLiteral("NA"));
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("1.5"));
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("1.5"));
  const QString file = path("unsealed.zrpar");
  dumpTo(file);
  ASSERT_EQ(dialogs.messages().size(), 2U);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Firmware or Build Version conversion error."));
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Create zrpar File"));
  EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
  // Without a version, version and build both count as 0.
  EXPECT_EQ(readAll(file), expectedLine(kTargetTemperature, 1, 0x3FC00000, 0, 0) +
                               expectedLine(kTargetTemperature, 2, 0x3FC00000, 0, 0));
}

TEST_F(SettingsDumpTest, ADumpThatCannotBeWrittenChangesNothing) {
  connect();
  const QString file = path("settings.zrpar");
  ASSERT_TRUE(writeAll(file, "old\r\n"));
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("30"));
  {
    const FileSizeLimit full(40);  // room for one line of the two
    dumpTo(file);
  }
  EXPECT_EQ(readAll(file), QByteArray("old\r\n"));
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Create zrpar File"));
  EXPECT_TRUE(dialogs.messages()[0].text.startsWith(
      QStringLiteral("The settings dump file could not be written; nothing was changed.\n") + file));
}

TEST_F(SettingsDumpTest, SentLinesAreTakenOnlyWithTheirSeal) {
  connect();
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  const QString file = path("one.zrpar");
  dumpTo(file);
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QString());
  const QString line = QString::fromLatin1(readAll(file)).trimmed();
  ASSERT_EQ(line.size(), 26);
  ASSERT_EQ(sim.parameter(kTargetTemperature, 1), 25.0);

  QString tampered = line;
  tampered[17] = QLatin1Char('1');  // 30.000002 instead of 30
  send(tampered);
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text,
            QStringLiteral("CRC wrong: Possible causes:\n- The *.zrpar File has been modified\n- The firmware "
                           "version is not exactly the same as it was while the *.zrpar file has been created\n- The "
                           "*.zrpar File was created for an other device."));
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Send zrpar String"));
  EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 25.0);

  send(line);
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("String accepted"));
  EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Information);
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 30.0);
  const auto sent = std::find_if(simLink.sent.rbegin(), simLink.sent.rend(),
                                 [](const SentRequest& request) { return request.payload.rfind("?SD", 0) == 0; });
  ASSERT_NE(sent, simLink.sent.rend());
  EXPECT_EQ(sent->payload, "?SD" + line.toStdString());
  EXPECT_EQ(sent->start, '#');  // a control query

  // Made for another build of the firmware: refused.
  sim.setBuild(sim.device().identity().build + 1);
  ASSERT_TRUE(sim.setParameter(kTargetTemperature, 1, 25.0));
  send(line);
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_TRUE(dialogs.messages()[0].text.startsWith(QStringLiteral("CRC wrong")));
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 25.0);
}

// A line copied out of a file or a mail brings its line end or blanks along; they are no part
// of the sealed line and would otherwise read as a modified file.
TEST_F(SettingsDumpTest, PastedLinesLoseTheirBlanksAndLineEndsBeforeTheyAreSent) {
  connect();
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  const QString file = path("one.zrpar");
  dumpTo(file);
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QString());
  const QString line = QString::fromLatin1(readAll(file)).trimmed();
  ASSERT_EQ(line.size(), 26);
  for (const QString& pasted : {line + QStringLiteral("\r\n"), line + QStringLiteral("   "),
                                QStringLiteral(" \t") + line + QStringLiteral("\n"),
                                line + QString(60, QLatin1Char(' '))}) {
    SCOPED_TRACE(pasted.toStdString());
    ASSERT_TRUE(sim.setParameter(kTargetTemperature, 1, 25.0));
    send(pasted);
    ASSERT_EQ(dialogs.messages().size(), 1U);
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("String accepted"));
    EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 30.0);
    EXPECT_EQ(simLink.payloadsStartingWith("?SD").back(), "?SD" + line.toStdString());
  }
}

// Two lines pasted as one, or a line with a sealed frame after a carriage return inside it:
// refused with a box before anything is sent, and the connection stays.
TEST_F(SettingsDumpTest, SendRefusesTextsAFrameCannotCarry) {
  connect();
  const QString line = QString::fromLatin1(expectedLine(kCanOpenNodeId, 1, 7).trimmed());
  for (const QString& text : {line + QStringLiteral("\r\n") + line, line + QStringLiteral("\r%00BEEF?JT01524C02"),
                              line.left(10) + QChar(0xE4) + line.mid(11), line.left(3) + QStringLiteral("#")}) {
    SCOPED_TRACE(text.toStdString());
    simLink.sent.clear();
    send(text);
    ASSERT_EQ(dialogs.messages().size(), 1U);
    EXPECT_TRUE(dialogs.messages()[0].text.startsWith(QStringLiteral("The string holds a character that cannot be sent")));
    EXPECT_TRUE(simLink.payloadsStartingWith("?SD").empty());
    EXPECT_TRUE(simLink.payloadsStartingWith("?JT").empty());
    EXPECT_TRUE(form.link().gbServiceComOK);
  }
}

TEST_F(SettingsDumpTest, SendRefusesLongTextsAndReportsOtherAnswers) {
  connect();
  send(QString(81, QLatin1Char('0')));
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("String is too long!"));
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Send zrpar String"));
  EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Information);
  EXPECT_TRUE(simLink.payloadsStartingWith("?SD").empty());

  send(QString(80, QLatin1Char('0')));
  ASSERT_EQ(simLink.payloadsStartingWith("?SD").size(), 1U);
  EXPECT_EQ(simLink.payloadsStartingWith("?SD")[0].size(), 83U);
  EXPECT_TRUE(dialogs.messages()[0].text.startsWith(QStringLiteral("CRC wrong")));

  // A sealed line for a parameter the controller does not have: neither taken nor refused.
  const std::uint32_t unknownId = 0x02FF0000;
  send(QString::fromLatin1(expectedLine(unknownId, 1, 7).trimmed()));
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Unknown feedback from microcontroller"));
  EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
}

TEST_F(SettingsDumpTest, TheRequestBelongsToTheConnectionItWasMadeOn) {
  connect();
  form.CommunicationManagement();  // the cycle enables the button while the connection stands
  EXPECT_TRUE(control("button_Send_zrpar_String").enabled());
  control("textBox_Send_zrpar_FileString").setText(QStringLiteral("0"));
  control("button_Send_zrpar_String").click();
  // An earlier request of the cycle dropped the connection.
  form.link().gbServiceComOK = false;
  form.cycleSlots().run(CycleSlot::ControlEvents);
  EXPECT_TRUE(form.flags().bgButton_zrpar_File_String);
  EXPECT_TRUE(simLink.payloadsStartingWith("?SD").empty());
  // The next cycle finds the connection gone: the line is dropped, not sent to whichever
  // controller connects next.
  form.CommunicationManagement();
  EXPECT_FALSE(control("button_Send_zrpar_String").enabled());
  EXPECT_FALSE(form.flags().bgButton_zrpar_File_String);
  EXPECT_TRUE(showsGoneSinceThen(control("label_status").text(),
                                 QStringLiteral("Send String not carried out: the connection was lost")))
      << control("label_status").text().toStdString();
  connect();
  form.CommunicationManagement();
  EXPECT_TRUE(simLink.payloadsStartingWith("?SD").empty());

  // A lost answer drops the connection; no verdict is shown.
  control("button_Send_zrpar_String").click();
  simLink.lose = [](const std::string& payload) { return payload.rfind("?SD", 0) == 0; };
  dialogs.clear();
  form.cycleSlots().run(CycleSlot::ControlEvents);
  EXPECT_FALSE(form.flags().bgButton_zrpar_File_String);
  EXPECT_FALSE(form.link().gbServiceComOK);
  for (const MessageBoxRequest& message : dialogs.messages()) {
    EXPECT_NE(message.caption, QStringLiteral("Send zrpar String"));
  }
}

}  // namespace
}  // namespace vkc::test
