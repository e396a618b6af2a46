// The engine inside the main window: connecting fills the window from the simulated
// controller, and the communication cycle keeps the live values and the entry colours current.

#include <gtest/gtest.h>

#include "app/form1.h"
#include "controls/colors.h"
#include "errors/error_catalogue.h"
#include "tests/params/engine_fixture.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

// The bases are complete before the constructor body runs, so the harness can connect there and
// each test starts with a filled window.
struct Form1WithSim : ::testing::Test, Form1Harness {
  Form1WithSim() { connect(); }
};

TEST_F(Form1WithSim, ConnectingFillsTheWindowAndEveryCycleKeepsItCurrent) {
  EXPECT_EQ(control("label_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("25"));
  EXPECT_EQ(control("label_PAR_TEC1_MODE").text(), QStringLiteral("Temperature Controller"));
  EXPECT_EQ(control("label_PAR_DISP_DEF_TEXT1").text().toStdString(), sim.displayText(6024, 1));
  EXPECT_TRUE(simLink.payloadsStartingWith("?PL").size() > 250);

  // 183 is the value that the next cycle has to show as "Communication Watchdog".
  ASSERT_TRUE(sim.setParameter(0x01010020, 1, 183));
  // Of the two entries one is out of range and one is acceptable, so a single cycle shows both
  // colours.
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("999"));
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("30"));
  // Connecting has already sent many requests. Clearing the record here makes the counts below
  // those of exactly one cycle.
  simLink.sent.clear();
  form.CommunicationManagement();
  EXPECT_EQ(simLink.payloadsStartingWith("?PX").size(), 3U);
  EXPECT_EQ(simLink.payloadsStartingWith("?DS").size(), 1U);
  EXPECT_EQ(control("label_ErrorDescription").text(), QStringLiteral("Communication Watchdog"));
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").backColor(), colors::kInvalidEntry);
  EXPECT_EQ(control("textBox_PAR_TEMP2_REGUL_NOM").backColor(), colors::kDefault);
  EXPECT_FALSE(control("label_DriverStatus").text().isEmpty());

  // "Write Config" sends the entry in the next cycle, and the read-only target follows.
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  control("button_WriteConfig").click();
  form.CommunicationManagement();
  // The cycle that carries out the write also takes back its request and empties the written
  // entry.
  EXPECT_FALSE(form.flags().gbButton_WriteConfig_Clicked);
  EXPECT_TRUE(control("textBox_PAR_TEMP1_REGUL_NOM").text().isEmpty());
  EXPECT_EQ(sim.parameter(0x00020014, 1), 30.0);
  // Channel 2 gets the 30 typed before the first cycle; that entry was still waiting when the
  // write was requested.
  EXPECT_EQ(sim.parameter(0x00020014, 2), 30.0);
  // The target follows in simulated time, so the clock is advanced first, and another cycle is
  // needed to read the new value into the label.
  sim.advance(std::chrono::milliseconds(200));
  form.CommunicationManagement();
  EXPECT_EQ(control("label_TargetObjectTemp1").text(), QStringLiteral("30.000"));
}

}  // namespace
}  // namespace vkc::test

namespace vkc::test {
namespace {

// The strip is compared with the labels of the pages instead of fixed numbers, so the test does
// not depend on the momentary values of the simulation.
TEST_F(Form1WithSim, BottomStripShowsTheLiveValuesWithUnits) {
  form.CommunicationManagement();
  EXPECT_EQ(control("label_Bar_ObjectTemp1").text(), control("label_PAR_OBJ1_TEMPERATURE").text() + " °C");
  EXPECT_EQ(control("label_Bar_ActCurrent2").text(), control("label_PAR_TEC2_Act_I").text() + " A");
  EXPECT_EQ(control("label_Bar_ActVoltage1").text(), control("label_PAR_TEC1_Act_U").text() + " V");
  EXPECT_EQ(control("label_SinkSensorType1").text(), QStringLiteral("NTC"));
}

TEST_F(Form1WithSim, ConfigurationReadAndWriteReportALostConnection) {
  control("button_ReadConfig").click();
  // The controller stops answering while the configuration is read.
  form.cycleSlots().replace(CycleSlot::PAR_ConfigCyclicRead, {});
  // The cyclic read slot was emptied above, so the lost answers are met by the requested read and
  // not by that slot.
  simLink.lose = [](const std::string&) { return true; };
  form.CommunicationManagement();
  // back() on an empty list is undefined, so a missing message has to end the test here.
  ASSERT_FALSE(dialogs.messages().empty());
  EXPECT_EQ(dialogs.messages().back().text, QStringLiteral("Read Configuration Error"));
  EXPECT_EQ(dialogs.messages().back().caption, QStringLiteral("Error"));
  // The request is taken back after a failure too, so it does not stay pending for the next cycle.
  EXPECT_FALSE(form.flags().gbButton_ReadConfig_Clicked);
}

// The question depends on label and entry texts, so these are set directly. No communication cycle
// runs in this test, and nothing is sent between the cases.
TEST_F(Form1WithSim, RackQuestionBeforeAWrite) {
  struct Case {
    const char* rack;
    const char* addressEntry;
    MessageResult answer;
    int messages;
    const char* addressAfter;
  };
  const Case cases[] = {
      {"0", "9", MessageResult::No, 0, "9"},   // not in a rack: no question
      {"NA", "9", MessageResult::No, 0, "9"},  // rack position not read yet
      {"1", "", MessageResult::No, 0, ""},     // nothing entered
      {"1", "9", MessageResult::No, 1, ""},    // refused: the entry is dropped
      {"1", "9", MessageResult::Yes, 1, "9"},  // confirmed: the entry stays
      {"1", "1", MessageResult::No, 0, "1"},   // the address shown: nothing changes
      {"1", "9.0", MessageResult::No, 1, ""},  // sent as 9 like "9", so asked like "9"
      {"1", "1.4", MessageResult::No, 0, "1.4"},  // sent as 1: no change
      {"1", "x", MessageResult::No, 0, "x"},   // not sendable: nothing to ask
  };
  const QString question = QStringLiteral(
      "Changing the 'Device Address' will result in an RLX-5300 communication error! Rebooting the RLX-5300 will "
      "be required.\nPlease make sure that the new \u2018Device Address\u2019 is only used once in this RLX-5300.\n"
      "Do you really want to change the Device Address?");
  for (const Case& c : cases) {
    dialogs.clear();
    control("label_PAR_RACK_OUTPUT_CH1").setText(QLatin1String(c.rack));
    control("label_PAR_RS485_1_ADDRESS").setText(QStringLiteral("1"));
    control("textBox_PAR_RS485_1_ADDRESS").setText(QLatin1String(c.addressEntry));
    // An answer is queued only for a case that asks, so none is left over for a later one.
    if (c.messages) dialogs.queueAnswer(c.answer);
    control("button_WriteConfig").click();
    ASSERT_EQ(static_cast<int>(dialogs.messages().size()), c.messages) << c.rack << c.addressEntry;
    if (c.messages) {
      EXPECT_EQ(dialogs.messages()[0].text, question);
      EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Device Address Warning"));
      EXPECT_EQ(dialogs.messages()[0].buttons, MessageButtons::YesNo);
      EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Warning);
    }
    EXPECT_EQ(control("textBox_PAR_RS485_1_ADDRESS").text(), QLatin1String(c.addressAfter));
    // Answering No drops just the address entry. The write itself stays requested, so other
    // entries would still be sent.
    EXPECT_TRUE(form.flags().gbButton_WriteConfig_Clicked);
    // Normally the cycle clears this flag; without one it would stay set and the next case would
    // pass its check without a click doing anything.
    form.flags().gbButton_WriteConfig_Clicked = false;
  }
  control("textBox_PAR_RS485_1_ADDRESS").setText(QString());
  control("label_PAR_UART_BAUDRATE3").setText(QStringLiteral("9600"));
  // Differs from the 9600 shown. This change is refused outright, so no answer is queued and the
  // entry is emptied after the message.
  control("textBox_PAR_UART_BAUDRATE3").setText(QStringLiteral("57600"));
  dialogs.clear();
  control("button_WriteConfig").click();
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text,
            QStringLiteral("Changing the 'Base Baud Rate' on this interface will result in an RLX-5300 communication "
                           "error! Changing is not allowed!."));
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Base Baud Rate Error"));
  EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
  EXPECT_TRUE(control("textBox_PAR_UART_BAUDRATE3").text().isEmpty());
}

}  // namespace
}  // namespace vkc::test
