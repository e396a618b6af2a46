/*
 * Checks the built-in binding table, the controls created from it, and the parser's refusals. The
 * built-in table is first pinned by totals and by a few sample rows, then turned into controls on
 * a fresh model whose start texts and lists are read back. The refusal test feeds the parser small
 * JSON tables built around one valid row, so that each refusal can be traced to what was changed.
 * The tests share no state beyond the built-in table, which they only read.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "controls/control_model.h"
#include "params/binding_table.h"
#include "params/bound_controls.h"

namespace vkc {
namespace {

// The totals cross-check each other: 379 numeric and selection rows plus 12 text rows make the 391
// of the whole table. A row added to the table has to be counted in here as well.
TEST(BindingTable, TheBuiltInTableHoldsEveryRowInSweepOrder) {
  const BindingTable& table = BindingTable::builtIn();
  ASSERT_EQ(table.rows().size(), 391U);
  int numeric = 0, selection = 0, text = 0, live = 0, calibration = 0, hardware = 0;
  QSet<QString> pages;
  for (const BindingRow& row : table.rows()) {
    numeric += row.kind == RowKind::Numeric;
    selection += row.kind == RowKind::Selection;
    text += row.kind == RowKind::Text;
    // A live row is a numeric one without an input control: its value is shown but cannot be
    // entered.
    live += row.kind == RowKind::Numeric && !row.hasInput();
    calibration += row.block == RowBlock::Calibration;
    hardware += row.block == RowBlock::Hardware;
    // Joining the path makes one key of it, so the set counts distinct pages: "Advanced/GPIO/GPIO
    // General" differs from another page below "Advanced/GPIO".
    pages.insert(row.page.join(QLatin1Char('/')));
  }
  EXPECT_EQ(numeric + selection, 379);
  EXPECT_EQ(text, 12);
  EXPECT_EQ(live, 116);  // three bulk requests per cycle
  EXPECT_EQ(calibration, 26);
  EXPECT_EQ(hardware, 16);
  EXPECT_EQ(pages.size(), 15);

  // For the first row the log name is the caption without its unit, led by the channel: "Object
  // Temperature [°C]" becomes "CH 1 Object Temperature".
  const BindingRow& first = table.rows().front();
  EXPECT_EQ(first.parId, 0x01020058U);
  EXPECT_EQ(first.label, QStringLiteral("label_PAR_OBJ1_TEMPERATURE"));
  EXPECT_EQ(first.nbDeci, 3);
  EXPECT_EQ(first.caption, QStringLiteral("Object Temperature [°C]"));
  EXPECT_EQ(first.monitorLogName(), QStringLiteral("CH 1 Object Temperature"));

  // Not every row gets a channel name in the log: this one falls back to its label with an
  // underscore in front.
  const BindingRow* rate = table.findByLabel(QStringLiteral("label_TimeBase_TempCtrl1"));
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->order, 73);
  EXPECT_EQ(rate->factor, -1.0);
  EXPECT_EQ(rate->monitorLogName(), QStringLiteral("_label_TimeBase_TempCtrl1"));
  EXPECT_EQ(rate->page, QStringList{QStringLiteral("Debug")});

  const BindingRow* channel = table.findByLabel(QStringLiteral("label_PAR_GPIO_CHANNEL3"));
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->input, QStringLiteral("comboBox_PAR_GPIO_CHANNEL3"));
  // The offset is the value of the list's first entry, so here "Channel 1" stands for 1 and not
  // for 0.
  EXPECT_EQ(channel->offset, 1);
  EXPECT_EQ(table.listOf(*channel).entries.front().text, QStringLiteral("Channel 1"));
  EXPECT_EQ(channel->page, (QStringList{QStringLiteral("Advanced"), QStringLiteral("GPIO"), QStringLiteral("GPIO General")}));

  // Text rows close the table, a rule the parser enforces too; their ids are plain decimal
  // numbers.
  const BindingRow& last = table.rows().back();
  EXPECT_EQ(last.kind, RowKind::Text);
  EXPECT_EQ(last.parId, 6026U);
  EXPECT_EQ(last.inst, 4);
  EXPECT_EQ(last.input, QStringLiteral("textBox_PAR_DISP_STARTUP_TEXT4"));
}

TEST(BindingTable, CreatesTheBoundControlsInTheirStartState) {
  ControlModel controls;
  const std::vector<BoundRow> rows = createBoundControls(controls, BindingTable::builtIn());
  ASSERT_EQ(rows.size(), 391U);
  // Before anything is read, a value that is only displayed shows "NA", while one that can also be
  // set shows "?" beside an empty input.
  EXPECT_EQ(controls[QStringLiteral("label_PAR_OBJ1_TEMPERATURE")].text(), QStringLiteral("NA"));
  EXPECT_EQ(controls[QStringLiteral("label_PAR_TEMP1_REGUL_NOM")].text(), QStringLiteral("?"));
  EXPECT_EQ(controls[QStringLiteral("textBox_PAR_TEMP1_REGUL_NOM")].text(), QString());
  EXPECT_EQ(controls[QStringLiteral("label_PAR_ADS_SELFT_TRIGGER1")].text(), QStringLiteral("?"));
  EXPECT_EQ(controls[QStringLiteral("label_PAR_PBC_RES_InputState")].text(), QStringLiteral("?"));
  EXPECT_EQ(controls[QStringLiteral("label_PAR_SINK_FILTER_RESET")].text(), QStringLiteral("?"));
  const Control& mode = controls[QStringLiteral("comboBox_PAR_TEC1_MODE")];
  // The blank entry in front shifts the list by one: index 0 selects nothing to write, and "Static
  // Current/Voltage" sits at index 1.
  EXPECT_EQ(mode.items(), (QStringList{QString(), QStringLiteral("Static Current/Voltage"),
                                       QStringLiteral("Live Current/Voltage"), QStringLiteral("Temperature Controller")}));
  EXPECT_EQ(mode.selectedIndex(), 0);
  // Filled once the hardware is known; until then only the "no change" entry.
  EXPECT_EQ(controls[QStringLiteral("comboBox_TempMeasCh1_ISource")].items(), QStringList{QString()});
  // A row without an input creates its label only. The lookup uses find() because absence is the
  // expected result and comes back as a null pointer.
  EXPECT_EQ(controls.find(QStringLiteral("textBox_PAR_OBJ1_TEMPERATURE")), nullptr);
}

QByteArray tableWith(const char* lists, const char* rows) {
  return QByteArray("{\"lists\": {") + lists + "},\n\"rows\": [\n" + rows + "\n]}";
}

TEST(BindingTable, AMalformedFileIsRefusedWithItsFault) {
  const char* list = R"("onOff": {"entries": [[0, "Off"], [1, "On"]]})";
  // The reference row has to parse before the refusals mean anything; otherwise a case could fail
  // for a fault that all of them share.
  const char* good =
      R"({"n": 1, "kind": "N", "inst": 1, "id": "0x01020058", "label": "label_A", "input": "-", "factor": 1, "dec": 3, "caption": "A", "page": ["Monitor"]})";
  QString error;
  ASSERT_TRUE(BindingTable::parse(tableWith(list, good), &error)) << error.toStdString();

  struct Case {
    QByteArray file;
    const char* fault;
  };
  // Apart from the first two, which break the file's outer form, the cases keep everything valid
  // but one point. The duplicate label, for example, is given "n" 2, since a repeated 1 would be
  // refused for its number before the label mattered.
  const Case cases[] = {
      {"{\"lists\": {},\n\"rows\": [\n{\"n\": 1,,}\n]}", "line 3"},
      {"[]", "needs a \"lists\" object"},
      {tableWith(list, R"({"n": 2, "kind": "N", "inst": 1, "id": "0x01020058", "label": "label_A", "input": "-", "factor": 1, "dec": 3, "caption": "A", "page": ["M"]})"),
       "row 1: \"n\" must be 1"},
      {tableWith(list, R"({"n": 1, "kind": "X", "inst": 1, "id": "0x01020058", "label": "label_A", "input": "-", "factor": 1, "dec": 3, "caption": "A", "page": ["M"]})"),
       "row 1: \"kind\""},
      {tableWith(list, R"({"n": 1, "kind": "N", "inst": 1, "id": "1020058", "label": "label_A", "input": "-", "factor": 1, "dec": 3, "caption": "A", "page": ["M"]})"),
       "row 1: \"id\""},
      {tableWith(list, R"({"n": 1, "kind": "N", "inst": 0, "id": "0x01020058", "label": "label_A", "input": "-", "factor": 1, "dec": 3, "caption": "A", "page": ["M"]})"),
       "row 1: \"inst\""},
      {tableWith(list, R"({"n": 1, "kind": "N", "inst": 1, "id": "0x01020058", "label": "label_A", "input": "-", "factor": 0, "dec": 3, "caption": "A", "page": ["M"]})"),
       "row 1: \"factor\""},
      {tableWith(list, R"({"n": 1, "kind": "C", "inst": 1, "id": "0x00020000", "label": "label_A", "input": "cb", "offset": 0, "list": "nope", "caption": "A", "page": ["M"]})"),
       "row 1: \"list\" names no list"},
      {tableWith(list, R"({"n": 1, "kind": "C", "inst": 1, "id": "0x00020000", "label": "label_A", "input": "cb", "offset": 1, "list": "onOff", "caption": "A", "page": ["M"]})"),
       "row 1: \"offset\" 1 differs"},
      {tableWith(list, R"({"n": 1, "kind": "C", "inst": 1, "id": "0x00020000", "label": "label_A", "input": "tb", "offset": 0, "list": "onOff", "caption": "A", "page": ["M"]})"),
       "row 1: \"input\" must be \"cb\""},
      {tableWith(list, R"({"n": 1, "kind": "N", "inst": 1, "id": "0x01020058", "label": "label_A", "input": "-", "factor": 1, "dec": 3, "caption": "A", "page": []})"),
       "row 1: \"page\""},
      {tableWith(R"("bad": {"entries": [[0, "a"], [2, "b"]]})", good), "list \"bad\": entry values must count up"},
      {tableWith(list, QByteArray(good) + ",\n" + QByteArray(good).replace("\"n\": 1", "\"n\": 2")), "row 2: label label_A is bound twice"},
      {tableWith(list, R"({"n": 1, "kind": "S", "inst": 1, "id": 6024, "label": "label_T", "input": "tb", "caption": "T", "page": ["D"]},)"
                       "\n" R"({"n": 2, "kind": "N", "inst": 1, "id": "0x01020058", "label": "label_A", "input": "-", "factor": 1, "dec": 3, "caption": "A", "page": ["M"]})"),
       "row 2: text rows must come last"},
  };
  for (const Case& c : cases) {
    // A fresh message for each case keeps the text of an earlier refusal from satisfying the
    // check.
    QString message;
    EXPECT_FALSE(BindingTable::parse(c.file, &message)) << c.fault;
    EXPECT_TRUE(message.contains(QString::fromLatin1(c.fault))) << message.toStdString() << " / " << c.fault;
  }
  // When the file cannot be read, load() puts the path in front of the fault, so the message tells
  // which table was meant.
  QString message;
  EXPECT_FALSE(BindingTable::load(QStringLiteral("/nonexistent/table.json"), &message));
  EXPECT_TRUE(message.startsWith(QStringLiteral("/nonexistent/table.json: "))) << message.toStdString();
}

}  // namespace
}  // namespace vkc
