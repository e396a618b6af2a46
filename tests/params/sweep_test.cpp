// The sweep against the in-process simulated controller: connecting, the edge cases of
// writing, validating and showing values, and a sweep that stops half-way.

#include <gtest/gtest.h>

#include <memory>

#include "controls/colors.h"
#include "errors/error_catalogue.h"
#include "params/entry_value.h"
#include "engine_fixture.h"

namespace vkc::test {
namespace {

std::uint32_t floatWord(float value) { return sParLimits::floatToWord(value); }

// The limits are kept as raw words. The casts preserve the two's complement bits, so a minimum of
// -1 is stored as 0xFFFFFFFF.
sParLimits intLimits(std::int32_t min, std::int32_t max) {
  return {kParTypeInteger, static_cast<std::uint32_t>(min), static_cast<std::uint32_t>(max)};
}
sParLimits floatLimits(float min, float max) { return {kParTypeFloat, floatWord(min), floatWord(max)}; }

// "PS", ID (8), instance (2), value (8)
std::string psPayload(std::uint32_t id, int inst, std::uint32_t word) {
  // The text takes 2 + 8 + 2 + 8 = 20 characters plus the terminating zero, so 24 is enough for an
  // instance of up to two hex digits.
  char text[24];
  std::snprintf(text, sizeof text, "PS%08X%02X%08X", id, inst, word);
  return text;
}

// The fixture's link can send from the start, but no limits are loaded. Tests that need the
// controller's limits and values call connect() first.
class SweepTest : public ::testing::Test, public EngineFixture {};

TEST_F(SweepTest, ConnectingShowsEveryValueAndTheCycleRefreshesTheLiveOnes) {
  connect();
  EXPECT_EQ(frameLink.payloadsStartingWith("?PX").size(), 8U);  // 379 records, 50 per request
  for (const BoundRow& bound : engine.sweep().rows()) {
    const BindingRow& row = *bound.row;
    const QString shown = bound.label->text();
    if (row.kind == RowKind::Numeric) {
      EXPECT_TRUE(engine.limits().PAR_LimitStoreGetLimit(row.parId, row.inst).Type <= kParTypeInteger) << row.order;
      EXPECT_FALSE(shown == QStringLiteral("?") || shown == QStringLiteral("NA") || shown.isEmpty() ||
                   shown == QStringLiteral("Typ Err"))
          << row.order << " " << shown.toStdString();
    } else if (row.kind == RowKind::Selection && !engine.table().listOf(row).filledAtRunTime) {
      // Selections whose list is filled at run time are left out by the condition above; the
      // others must have found an entry for the value read.
      EXPECT_NE(shown, QStringLiteral("ERROR!")) << row.order;
      EXPECT_FALSE(shown.isEmpty()) << row.order;
    } else if (row.kind == RowKind::Text) {
      EXPECT_EQ(shown.toStdString(), sim.displayText(static_cast<std::uint16_t>(row.parId), row.inst)) << row.order;
    }
  }

  // Forgets the requests made while connecting, so that the counts below belong to the cyclic read
  // alone.
  frameLink.sent.clear();
  ASSERT_TRUE(sim.setParameter(0x01010020, 1, 108));
  ASSERT_TRUE(sim.setParameter(0x0102002B, 2, 42.5));
  engine.PAR_Config(ParConfigMode::CyclicRead);
  EXPECT_EQ(frameLink.payloadsStartingWith("?PX").size(), 3U);  // 116 live values
  // The same count without a prefix: the cyclic read sends nothing besides its bulk requests, 116
  // values at 50 each making three.
  EXPECT_EQ(frameLink.sent.size(), 3U);
  EXPECT_EQ(control("label_CurrentErrorNumber").text(), QStringLiteral("108"));
  EXPECT_EQ(control("label_ErrorDescription").text(), GetErrorText(108));
  EXPECT_EQ(control("label_PAR_TEMP2_CTRL_VAR").text(), QStringLiteral("42.5"));
  EXPECT_EQ(control("label_PAR_TEMP2_CTRL_VAR").tag(), QStringLiteral("42.5"));

  ASSERT_TRUE(sim.setParameter(0x01010020, 1, 0));
  engine.PAR_Config(ParConfigMode::CyclicRead);
  EXPECT_EQ(control("label_ErrorDescription").text(), QStringLiteral("No Error"));
}

// With both connection flags off no value arrives, so the error number's label holds no number.
// The description must then be replaced by the text for no error and not keep its old content.
TEST_F(SweepTest, TheErrorDescriptionOfALabelWithoutANumberIsNoError) {
  link.FTDI_Connected = false;
  link.gbServiceComOK = false;
  control("label_ErrorDescription").setText(QStringLiteral("old"));
  engine.PAR_Config(ParConfigMode::CyclicRead);  // "NA": never read
  EXPECT_EQ(control("label_ErrorDescription").text(), QStringLiteral("No Error"));
}

TEST_F(SweepTest, TheStatusLineSaysWhatTheSweepDoesAndIsRestored) {
  Control& status = control("label_status");
  status.setText(QStringLiteral("Connected"));
  QStringList seen;
  // Collects each text as it is set, since the text shown during a sweep is already gone when
  // PAR_Config returns.
  QObject::connect(&status, &Control::changed, [&] { seen.append(status.text()); });
  connect();
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Reading Parameter"), QStringLiteral("Connected")}));
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  seen.clear();
  engine.PAR_Config(ParConfigMode::WriteAll);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Writing Parameter"), QStringLiteral("Connected")}));
}

// One entry typed into a row's box, with the request, label and box text expected after WriteAll.
struct WriteCase {
  const char* label;
  std::optional<sParLimits> limits;  // replaces the controller's
  const char* entry;
  std::optional<std::uint32_t> sent;  // nothing: no request
  const char* labelAfter;
  const char* boxAfter;
};

// The cases share one connection and build on each other: limits replaced by one row stay in force
// for the next, and a refused entry leaves the label of the last accepted one. That is why three
// rows expect "10", so the order of the rows matters.
TEST_F(SweepTest, WritingRoundsToEvenLimitsAndShowsWhatWasSent) {
  connect();
  // An entry is divided by the factor, rounded and held within the limits, and the label shows the
  // result scaled back: 1.37 / 0.1 = 13.7 is sent as 14 and shown as 1.4. Entries that cannot be
  // converted stay in the box; without a valid type the box shows "Typ Err".
  const WriteCase cases[] = {
      {"PAR_RS485_1_RPL_DELAY", {}, "2.5", 2, "2", ""},  // halves go to the even neighbour
      {"PAR_RS485_1_RPL_DELAY", {}, "3.5", 4, "4", ""},
      {"PAR_CONECT_WATCH_DOG", {}, "1.37", 14, "1.4", ""},  // factor 0.1: device counts 100 ms
      {"PAR_TEMP1_REGUL_NOM", floatLimits(-200, 100), "150", floatWord(100), "100", ""},
      {"PAR_TEMP1_REGUL_NOM", {}, "-12.25", floatWord(-12.25f), "-12.25", ""},
      {"PAR_RS485_1_RPL_DELAY", intLimits(10, 20), "3", 10, "10", ""},
      {"PAR_RS485_1_RPL_DELAY", {}, "3000000000", {}, "10", "3000000000"},  // not a 32-bit integer
      {"PAR_RS485_1_RPL_DELAY", {}, "abc", {}, "10", "abc"},
      {"PAR_RS485_1_RPL_DELAY", sParLimits{}, "7", {}, "10", "Typ Err"},
  };
  for (const WriteCase& c : cases) {
    // The lookup result is dereferenced unchecked, so a label named in the cases must exist in the
    // table.
    const BindingRow& row = *engine.table().findByLabel(QStringLiteral("label_") + QLatin1String(c.label));
    if (c.limits) engine.limits().PAR_LimitStoreSaveNewLimit(row.parId, row.inst, *c.limits);
    Control& box = controls[row.input];
    box.setText(QString::fromLatin1(c.entry));
    frameLink.sent.clear();
    engine.PAR_Config(ParConfigMode::WriteAll);
    const std::vector<std::string> sent = frameLink.payloadsStartingWith("PS");
    if (c.sent) {
      // Exactly one request, because boxes left empty are not written and an accepted entry is
      // removed from its box. A leftover entry would be sent again by the next case.
      ASSERT_EQ(sent.size(), 1U) << c.label << " " << c.entry;
      EXPECT_EQ(sent[0], psPayload(row.parId, row.inst, *c.sent)) << c.entry;
    } else {
      EXPECT_TRUE(sent.empty()) << c.entry;
    }
    EXPECT_EQ(controls[row.label].text(), QString::fromLatin1(c.labelAfter)) << c.entry;
    EXPECT_EQ(box.text(), QString::fromLatin1(c.boxAfter)) << c.entry;
    EXPECT_TRUE(link.gbServiceComOK) << c.entry;
  }
  // Rows written reach the device; the read-only target follows in the next cycle.
  EXPECT_EQ(sim.parameter(0x00020014, 1), -12.25);
  sim.advance(std::chrono::milliseconds(200));
  engine.PAR_Config(ParConfigMode::CyclicRead);
  EXPECT_EQ(control("label_TargetObjectTemp1").text(), QStringLiteral("-12.250"));
}

// Index 0 of the list is the empty entry that means no change. The values of this list start at 1,
// so index 2 sends the value 2, and going back to index 0 keeps the next sweep from sending it
// again.
TEST_F(SweepTest, WritingASelectionSendsTheEntrysValueAndResetsTheList) {
  connect();
  Control& list = control("comboBox_PAR_GPIO_CHANNEL2");  // values start at 1
  list.setSelectedIndex(2);
  frameLink.sent.clear();
  engine.PAR_Config(ParConfigMode::WriteAll);
  EXPECT_EQ(frameLink.payloadsStartingWith("PS"), std::vector<std::string>{psPayload(0x000800F1, 2, 2)});
  EXPECT_EQ(control("label_PAR_GPIO_CHANNEL2").text(), QStringLiteral("Channel 2"));
  EXPECT_EQ(list.selectedIndex(), 0);
}

TEST_F(SweepTest, WithoutAConnectionAWriteSendsNothingAndKeepsEveryEntry) {
  connect();
  link.gbServiceComOK = false;
  control("textBox_PAR_RS485_1_RPL_DELAY").setText(QStringLiteral("12"));
  control("comboBox_PAR_GPIO_CHANNEL2").setSelectedIndex(2);
  control("textBox_PAR_DISP_DEF_TEXT2").setText(QStringLiteral("Kept"));
  const QString shown = control("label_PAR_RS485_1_RPL_DELAY").text();
  frameLink.sent.clear();
  engine.PAR_Config(ParConfigMode::WriteAll);
  EXPECT_TRUE(frameLink.payloadsStartingWith("PS").empty());
  EXPECT_TRUE(frameLink.payloadsStartingWith("VB").empty());
  // Nothing was acknowledged, so the label still shows the controller's value.
  EXPECT_EQ(control("label_PAR_RS485_1_RPL_DELAY").text(), shown);
  EXPECT_EQ(control("textBox_PAR_RS485_1_RPL_DELAY").text(), QStringLiteral("12"));
  EXPECT_EQ(control("comboBox_PAR_GPIO_CHANNEL2").selectedIndex(), 2);
  EXPECT_EQ(control("textBox_PAR_DISP_DEF_TEXT2").text(), QStringLiteral("Kept"));
}

TEST_F(SweepTest, AFailedWriteStopsTheSweepAtThatRow) {
  connect();
  control("textBox_PAR_UART_BAUDRATE1").setText(QStringLiteral("19200"));    // row 98
  control("textBox_PAR_RS485_1_RPL_DELAY").setText(QStringLiteral("5"));     // row 100
  control("textBox_PAR_UART_BAUDRATE3").setText(QStringLiteral("9600"));     // row 101
  control("label_PAR_PBC_RES_InputState").setText(QStringLiteral("1"));
  // A marker on all pins: had the closing steps run, the input state 1 set above would have put
  // "1" on pin 1.
  for (int pin = 1; pin <= 8; ++pin) controls[QStringLiteral("label_PAR_PBC_GPIO%1_InputState").arg(pin)].setText("x");
  // Matches ID 000300C3, instance 2, whatever the value, so just the second of the three writes is
  // lost.
  frameLink.lose = [](const std::string& payload) { return payload.rfind("PS000300C302", 0) == 0; };
  frameLink.sent.clear();
  engine.PAR_Config(ParConfigMode::WriteAll);

  const std::vector<std::string> sent = frameLink.payloadsStartingWith("PS");
  // The lost frame is recorded too, so two are expected: the one that succeeded and the one that
  // failed. The third row is never reached.
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(sent[0], psPayload(0x000300C0, 1, 19200));
  EXPECT_EQ(sent[1].substr(0, 12), "PS000300C302");
  EXPECT_FALSE(link.gbServiceComOK);
  EXPECT_EQ(control("textBox_PAR_UART_BAUDRATE1").text(), QString());
  // The failed entry and those after it stay in their boxes, while the row written before the
  // failure has been emptied.
  EXPECT_EQ(control("textBox_PAR_RS485_1_RPL_DELAY").text(), QStringLiteral("5"));
  EXPECT_EQ(control("textBox_PAR_UART_BAUDRATE3").text(), QStringLiteral("9600"));
  EXPECT_EQ(control("label_PAR_PBC_GPIO1_InputState").text(), QStringLiteral("x"));  // no closing steps
  // The status line keeps what the lost connection put there.
  EXPECT_EQ(control("label_status").text(), QStringLiteral("Communication error with Device"));
}

struct ValidateCase {
  const char* label;
  sParLimits limits;
  const char* entry;
  bool pink;
};

// Validation cuts fractions where writing rounds them, so 10.9 passes a maximum of 10. The scaling
// is done before the cut: 10.05 / 0.1 = 100.5 becomes 100 and passes, 10.2 gives 102 and is
// marked. 1E+39 is beyond the range of a float. An empty box is not marked.
TEST_F(SweepTest, ValidationCutsTowardsZeroAndMarksWhatCannotBeSent) {
  const sParLimits upToTen = intLimits(0, 10);
  const ValidateCase cases[] = {
      {"PAR_RS485_1_RPL_DELAY", upToTen, "10.9", false},  // cut to 10
      {"PAR_RS485_1_RPL_DELAY", upToTen, "11", true},
      {"PAR_RS485_1_RPL_DELAY", upToTen, "-0.9", false},  // cut to 0
      {"PAR_RS485_1_RPL_DELAY", upToTen, "-1", true},
      {"PAR_RS485_1_RPL_DELAY", upToTen, "abc", true},
      {"PAR_RS485_1_RPL_DELAY", upToTen, "3000000000", true},
      {"PAR_RS485_1_RPL_DELAY", upToTen, "", false},
      {"PAR_CONECT_WATCH_DOG", intLimits(0, 100), "10.05", false},  // 100.5 cut to 100
      {"PAR_CONECT_WATCH_DOG", intLimits(0, 100), "10.2", true},
      {"PAR_TEMP1_REGUL_NOM", floatLimits(-200, 100), "100", false},
      {"PAR_TEMP1_REGUL_NOM", floatLimits(-200, 100), "100.5", true},
      {"PAR_TEMP1_REGUL_NOM", floatLimits(-200, 100), "-200.5", true},
      {"PAR_TEMP1_REGUL_NOM", floatLimits(-200, 100), "1E+39", true},
  };
  for (const ValidateCase& c : cases) {
    const BindingRow& row = *engine.table().findByLabel(QStringLiteral("label_") + QLatin1String(c.label));
    engine.limits().PAR_LimitStoreSaveNewLimit(row.parId, row.inst, c.limits);
    Control& box = controls[row.input];
    box.setText(QString::fromLatin1(c.entry));
    // Starts with the opposite of the expected colour, so that a validation that does nothing
    // fails the case.
    box.setBackColor(c.pink ? colors::kDefault : colors::kInvalidEntry);
    engine.PAR_Config(ParConfigMode::Validate);
    EXPECT_EQ(box.backColor(), c.pink ? colors::kInvalidEntry : colors::kDefault) << c.label << " " << c.entry;
    // Each pass visits the whole table, so the box is emptied to keep this entry out of the
    // following cases.
    box.setText(QString());
  }
  EXPECT_TRUE(frameLink.sent.empty());
}

// No connect() here, so no row has a usable type. Validation runs once with each colour to show
// that it neither sets nor clears the mark; writing then puts "Typ Err" in the box.
TEST_F(SweepTest, WithoutLimitsValidationLeavesTheColourAndWritingMarksTheBox) {
  Control& box = control("textBox_PAR_TEMP2_REGUL_NOM");
  box.setText(QStringLiteral("abc"));
  box.setBackColor(colors::kInvalidEntry);
  engine.PAR_Config(ParConfigMode::Validate);
  EXPECT_EQ(box.backColor(), colors::kInvalidEntry);
  box.setBackColor(colors::kDefault);
  engine.PAR_Config(ParConfigMode::Validate);
  EXPECT_EQ(box.backColor(), colors::kDefault);
  engine.PAR_Config(ParConfigMode::WriteAll);
  EXPECT_EQ(box.text(), QStringLiteral("Typ Err"));
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("Typ Err"));  // empty ones too
}

TEST_F(SweepTest, DisplayTextsAreValidatedAndWrittenWithinTheirSize) {
  connect();
  struct Case {
    QString text;
    bool valid;
  };
  const Case cases[] = {
      {QString(231, QLatin1Char('a')), true},
      {QString(232, QLatin1Char('a')), false},  // no room for the terminating zero
      {QStringLiteral("T {1000;1;3;6}\u00B0C"), true},
      {QStringLiteral("T {1000;1;7;6}"), false},
      {QStringLiteral("\u0100"), false},  // not one byte
  };
  Control& box = control("textBox_PAR_DISP_DEF_TEXT2");
  for (const Case& c : cases) {
    box.setText(c.text);
    engine.PAR_Config(ParConfigMode::Validate);
    EXPECT_EQ(box.backColor(), c.valid ? colors::kDefault : colors::kInvalidEntry) << c.text.size();
    frameLink.sent.clear();
    control("label_PAR_DISP_DEF_TEXT2").setText(QStringLiteral("before"));
    engine.PAR_Config(ParConfigMode::WriteAll);
    const std::vector<std::string> sent = frameLink.payloadsStartingWith("VB");
    EXPECT_EQ(sent.size(), c.valid ? 1U : 0U) << c.text.size();
    // A text the controller cannot take stays in its box for the user to mend.
    EXPECT_EQ(box.text(), c.valid ? QString() : c.text);
    if (c.valid) {
      EXPECT_EQ(sent[0].size(), 22 + 2 * (static_cast<std::size_t>(c.text.size()) + 1));
      EXPECT_EQ(control("label_PAR_DISP_DEF_TEXT2").text(), c.text);
      EXPECT_EQ(sim.displayText(6024, 2), c.text.toLatin1().toStdString());
    } else {
      EXPECT_EQ(control("label_PAR_DISP_DEF_TEXT2").text(), QStringLiteral("before"));
    }
  }
}

// The cast selects a mode by its number. It must skip the table, leaving the entry unsent in its
// box, and still run the closing steps, which show bit 0 of the input state 5 as "1" on pin 1.
TEST_F(SweepTest, ModeThreeOnlyRunsTheClosingSteps) {
  control("label_PAR_PBC_RES_InputState").setText(QStringLiteral("5"));
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  engine.PAR_Config(static_cast<ParConfigMode>(3));
  EXPECT_TRUE(frameLink.sent.empty());
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("30"));
  EXPECT_EQ(control("label_PAR_PBC_GPIO1_InputState").text(), QStringLiteral("1"));
}

TEST_F(SweepTest, ReadingLimitsStopsWhenTheConnectionIsLost) {
  int asked = 0;
  // The counter goes up only for "?PL" requests, as && stops at the first false condition, so just
  // the third limit read is lost.
  frameLink.lose = [&](const std::string& payload) { return payload.rfind("?PL", 0) == 0 && ++asked == 3; };
  engine.PAR_Config(ParConfigMode::ReadLimits);
  EXPECT_EQ(frameLink.payloadsStartingWith("?PL").size(), 3U);
  // The counter stands at 3 although the third read was lost.
  EXPECT_EQ(engine.limits().LimitStoreCtr(), 3);
  EXPECT_FALSE(link.gbServiceComOK);
}

TEST(EntryValue, WritingRoundsHalvesToEvenAndTheDumpCutsTowardsZero) {
  const NumberText numbers(QLocale::c());
  const sParLimits wide = intLimits(-1000, 1000);
  struct Case {
    const char* entry;
    double factor;
    std::int32_t written;
    std::int32_t dumped;
  };
  // Both modes divide by the factor first: 1.37 / 0.1 = 13.7 is written as 14 but dumped as 13.
  // The limits apply in either mode, so 5000 becomes 1000.
  const Case cases[] = {{"2.5", 1, 2, 2}, {"3.5", 1, 4, 3}, {"1.37", 0.1, 14, 13}, {"-2.5", 1, -2, -2},
                        {"-3.7", 1, -4, -3}, {"5000", 1, 1000, 1000}};
  for (const Case& c : cases) {
    const QString entry = QString::fromLatin1(c.entry);
    // The result is used without a check, so each entry in the cases must be one that converts.
    EXPECT_EQ(entryValue(entry, wide, c.factor, IntegerRounding::NearestEven, numbers)->intValue, c.written) << c.entry;
    EXPECT_EQ(entryValue(entry, wide, c.factor, IntegerRounding::TowardZero, numbers)->intValue, c.dumped) << c.entry;
  }
}

// One raw word with the type, factor and decimals it is shown by. The label's text carries the
// fixed number of decimals, its tag the value to be read back.
struct ShowCase {
  sParLimits limits;
  double factor;
  int decimals;
  std::uint32_t word;
  const char* text;
  const char* tag;
};

TEST_F(SweepTest, BulkValuesShowByTypeScaleAndDecimals) {
  // The type decides how the word is read: 0xFFFFFFFF is -1 as an integer, and 510 * 0.01 shows
  // 5.10. A factor of -1 shows the reciprocal, so 0.5 becomes 2. Decimals of -1 mean no fixed
  // number of places. For floats the tag keeps what the text rounds away, 21.3456 against 21.346,
  // and is emptied when the text is "NA".
  const ShowCase cases[] = {
      {intLimits(0, 0), 1, 2, 1234, "1234.00", "1234.00"},
      {intLimits(0, 0), 0.01, 2, 510, "5.10", "5.10"},  // versions count hundredths
      {intLimits(0, 0), 1, -1, 0xFFFFFFFF, "-1", "-1"},
      {floatLimits(0, 0), 1, -1, 0x7FC00000, "NA", ""},
      {floatLimits(0, 0), -1, -1, floatWord(0.5f), "2", "2"},  // a period shown as a rate
      {floatLimits(0, 0), -1, -1, floatWord(0.0f), "NA", ""},  // a period of 0 has no rate
      {floatLimits(0, 0), 1, 2, 0x7F800000, "NA", ""},         // infinity
      {floatLimits(0, 0), -1, 3, floatWord(0.1f), "10.000", "10"},
      {floatLimits(0, 0), 1000000, 2, floatWord(1.5e-6f), "1.50", "1.5"},
      {floatLimits(0, 0), 1, 3, floatWord(21.3456f), "21.346", "21.3456"},
      {sParLimits{}, 1, 2, 5, "Typ Err", "Typ Err"},
  };
  Control& label = controls.add(ControlKind::Label, QStringLiteral("label_probe"));
  for (const ShowCase& c : cases) {
    engine.limits().PAR_LimitStoreSaveNewLimit(0x01990000, 1, c.limits);
    // show() addresses registrations by index, so the old one is removed to make the new one index
    // 0 again.
    engine.bulk().clear();
    engine.bulk().registerNumeric(1, 0x01990000, c.factor, c.decimals, label);
    // A leftover tag would go unnoticed if it started empty, since several cases expect an empty
    // one.
    label.setTag(QStringLiteral("old"));
    engine.bulk().show(0, c.word);
    EXPECT_EQ(label.text(), QString::fromLatin1(c.text)) << c.word;
    EXPECT_EQ(label.tag(), QString::fromLatin1(c.tag)) << c.word;
  }
}

TEST_F(SweepTest, SelectionValuesShowTheirEntryOrError) {
  Control& list = control("comboBox_PAR_TEC1_MODE");  // values 0..2
  Control& label = control("label_PAR_TEC1_MODE");
  // The entry's index is the value minus the list's first value plus 1. Here the first value is 0,
  // so -1 lands on the empty entry at index 0, while -2 and 3 fall outside the list and show
  // "ERROR!".
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "Static Current/Voltage"}, {2, "Temperature Controller"}, {-1, ""}, {-2, "ERROR!"}, {3, "ERROR!"}};
  for (const auto& [value, text] : cases) {
    engine.bulk().clear();
    engine.bulk().registerSelection(1, 0x00020000, 0, label, list);
    engine.bulk().show(0, static_cast<std::uint32_t>(value));
    EXPECT_EQ(label.text(), QString::fromUtf8(text)) << value;
  }
  engine.bulk().clear();
  // The same rule with a first value of 1: the value 1 is found at index 1, "Channel 1".
  engine.bulk().registerSelection(1, 0x000800F1, 1, control("label_PAR_GPIO_CHANNEL1"), control("comboBox_PAR_GPIO_CHANNEL1"));
  engine.bulk().show(0, 1);
  EXPECT_EQ(control("label_PAR_GPIO_CHANNEL1").text(), QStringLiteral("Channel 1"));
}

TEST_F(SweepTest, FiftyOneRecordsTakeTwoRequests) {
  connect();
  frameLink.sent.clear();
  std::vector<Control*> labels;
  for (int i = 0; i < 51; ++i) {
    labels.push_back(&controls.add(ControlKind::Label, QStringLiteral("label_probe%1").arg(i)));
    // The sweeps in connect() leave no registrations behind, so exactly these 51 are read. They
    // all name the same parameter; duplicates are not merged, and each gets its own record.
    engine.bulk().registerNumeric(1, 0x01020058, 1, 3, *labels.back());
  }
  EXPECT_FALSE(engine.bulk().BulkParMultipleValues());
  const std::vector<std::string> sent = frameLink.payloadsStartingWith("?PX");
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(sent[0].substr(0, 5), "?PX32");
  // Hex 32 is 50 records. Each takes 8 digits of ID and 2 of instance, so the length is 5 + 50 *
  // 10 = 505.
  EXPECT_EQ(sent[0].size(), 505U);
  EXPECT_EQ(sent[1], "?PX010102005801");
  // Record 51 is alone in the second request, so its label proves that the second reply is matched
  // to the right registration.
  EXPECT_NE(labels[50]->text(), QString());
}

// 120 records make chunks of 50, 50 and 20. The second is lost, so the third must not be sent:
// labels 0 to 49 are updated, 50 is the first of the failed chunk and 119 belongs to the one never
// asked for.
TEST_F(SweepTest, AFailedChunkEndsTheBulkReadAndLeavesItsLabels) {
  connect();
  frameLink.sent.clear();
  std::vector<Control*> labels;
  for (int i = 0; i < 120; ++i) {
    labels.push_back(&controls.add(ControlKind::Label, QStringLiteral("label_probe%1").arg(i)));
    labels.back()->setText(QStringLiteral("old"));
    engine.bulk().registerNumeric(1, 0x01020058, 1, 3, *labels.back());
  }
  int chunk = 0;
  frameLink.lose = [&](const std::string& payload) { return payload.rfind("?PX", 0) == 0 && ++chunk == 2; };
  EXPECT_TRUE(engine.bulk().BulkParMultipleValues());
  EXPECT_EQ(frameLink.payloadsStartingWith("?PX").size(), 2U);
  EXPECT_NE(labels[49]->text(), QStringLiteral("old"));
  EXPECT_EQ(labels[50]->text(), QStringLiteral("old"));
  EXPECT_EQ(labels[119]->text(), QStringLiteral("old"));
  EXPECT_FALSE(link.FTDI_Connected);
}

// Holds the EngineFixture by pointer and not as a base class, because a base would be built before
// the constructor body could set the German locale.
class GermanSweepTest : public ::testing::Test {
 protected:
  GermanSweepTest() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    f = std::make_unique<EngineFixture>();
  }
  // The default locale applies to the whole process, so it is set back for the tests that run
  // after this one.
  ~GermanSweepTest() override { QLocale::setDefault(QLocale::c()); }
  std::unique_ptr<EngineFixture> f;
};

TEST_F(GermanSweepTest, ShowsAndParsesWithADecimalComma) {
  ASSERT_TRUE(f->sim.setParameter(0x00020014, 2, 21.5));
  f->connect();
  EXPECT_EQ(f->control("label_PAR_TEMP2_REGUL_NOM").text(), QStringLiteral("21,5"));
  f->control("textBox_PAR_CONECT_WATCH_DOG").setText(QStringLiteral("1,37"));
  f->control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("1.5"));  // "." is no decimal sign here
  f->engine.PAR_Config(ParConfigMode::Validate);
  EXPECT_EQ(f->control("textBox_PAR_CONECT_WATCH_DOG").backColor(), colors::kDefault);
  EXPECT_EQ(f->control("textBox_PAR_TEMP1_REGUL_NOM").backColor(), colors::kInvalidEntry);
  f->frameLink.sent.clear();
  f->engine.PAR_Config(ParConfigMode::WriteAll);
  // The comma entry is scaled as 1.37 / 0.1 = 13.7 and sent as 14. The entry with the point cannot
  // be converted, so it produces no second request.
  EXPECT_EQ(f->frameLink.payloadsStartingWith("PS"), std::vector<std::string>{psPayload(0x000100AE, 1, 14)});
  EXPECT_EQ(f->control("label_PAR_CONECT_WATCH_DOG").text(), QStringLiteral("1,4"));
}

// The error number is read back from its label as the user's locale wrote it there.
TEST(ErrorDescriptionInTheUsersLocale, FollowsTheNumberTheLabelShows) {
  struct Case {
    QLocale locale;
    std::int32_t error;
  };
  const Case cases[] = {
      {QLocale(QLocale::Swedish, QLocale::Sweden), -1},  // "\u22121": its own minus sign
      {QLocale(QLocale::Arabic, QLocale::Egypt), 108},   // its own digits
      {QLocale(QLocale::German, QLocale::Germany), 183},
  };
  for (const Case& c : cases) {
    // Set before the fixture is built, so that its controls and number texts are created under
    // this locale.
    QLocale::setDefault(c.locale);
    {
      // The inner block destroys the fixture before the default locale is changed back below.
      EngineFixture f;
      f.connect();
      ASSERT_TRUE(f.sim.setParameter(0x01010020, 1, c.error));
      f.engine.PAR_Config(ParConfigMode::CyclicRead);
      // The expected text comes from the number itself, so a label whose digits or minus sign were
      // not understood would give the wrong description.
      EXPECT_EQ(f.control("label_ErrorDescription").text(), GetErrorText(c.error))
          << c.locale.name().toStdString() << " " << f.control("label_CurrentErrorNumber").text().toStdString();
    }
    QLocale::setDefault(QLocale::c());
  }
}

}  // namespace
}  // namespace vkc::test
