/*
 * Pins down how the window starts out, from two sides. The fixture fills a fresh control model
 * through createWindowControls, and its tests look controls up by name and compare kind, text,
 * state, items or colour with tables of expected values. Other checks walk the tree returned by
 * windowLayout() recursively, because notes and repeated names are questions about the description
 * rather than about a single control. Names and captions are compared literally, so renaming a
 * control or rewording its text means changing the matching row here too.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "controls/colors.h"
#include "controls/window_layout.h"

namespace vkc {
namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own model and
// SetUp fills it anew; what one test changes in its model cannot reach the next.
class WindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { createWindowControls(model); }
  ControlModel model;
};

TEST_F(WindowLayoutTest, MainTabsListTheirPagesInOrder) {
  // Lists compare equal only with the same names in the same order, so a page that is added,
  // dropped or moved fails here.
  EXPECT_EQ(model["tabControl1"].items(),
            (QStringList{"tabPage_Monitor", "tabPage_Chart", "tabPage_FastChart", "tabPage_Settings",
                         "tabPage_Temp_PID", "tabPage_TemperatureObject", "tabPage_TemperatureSink",
                         "tabPage_AutoTuning", "tabPage_Maintenance", "tabPage_Advanced", "tabPage_Events", "tabPage_ZR",
                         "tabPage_Control", "tabPage_Debug"}));
  EXPECT_EQ(model["tabControl_Expert"].items(),
            (QStringList{"tabPage_TempMeas", "tabPage_TempConversion", "tabPage_AdsSelfCheck", "tabPage_LUT",
                         "tabPage_Display", "tabPage_GPIO", "tabPage_FAN", "tabPage_Misc"}));
  EXPECT_EQ(model["tabControl_GPIO"].items(), (QStringList{"tabPage_GPIOGeneral", "tabPage_GPIODetail"}));

  // Captions stand in the order of the pages listed above and are paired with them by index alone.
  // Index 3, for example, pairs "Operation" with tabPage_Settings, so a name and its caption need
  // not resemble each other. A page inserted in one list must be inserted at the same place in the
  // other.
  const QStringList texts{"Monitor", "Chart", "Fast Chart", "Operation", "Temperature Control",
                          "Object Temperature", "Sink Temperature", "Auto Tuning", "Maintenance",
                          "Advanced", "Events", "ZR", "Control", "Debug"};
  // Each round looks up twice: the tab control's item i gives a page name, and that name gives the
  // page control whose text is compared.
  for (int i = 0; i < texts.size(); ++i)
    EXPECT_EQ(model[model["tabControl1"].items()[i]].text(), texts[i]);
  EXPECT_EQ(model["tabPage_Advanced"].text(), "Advanced");
  EXPECT_EQ(model["tabPage_GPIOGeneral"].text(), "GPIO General");
}

// Depth-first search that tests the node itself before its children, so the first match in
// description order wins. The result points into the tree passed in and is usable only as long as
// that tree lives; nullptr means that no node has the name.
const LayoutNode* findNode(const LayoutNode& node, const QString& name) {
  if (node.name == name) return &node;
  for (const LayoutNode& child : node.children) {
    // Only a hit ends the search; a child without the name yields nullptr and the loop goes on to
    // its next sibling.
    if (const LayoutNode* found = findNode(child, name)) return found;
  }
  return nullptr;
}

// Gathers note texts from all levels below the node, in description order: a child's own text
// comes before those nested inside it. The starting node is not tested itself, so calling this on
// a note returns only the notes beneath it.
QStringList notesIn(const LayoutNode& node) {
  QStringList notes;
  for (const LayoutNode& child : node.children) {
    if (child.kind == LayoutKind::Note) notes.append(child.text);
    notes += notesIn(child);
  }
  return notes;
}

// A plain TEST without the fixture, since it reads the layout description and needs no control
// model.
TEST(WindowLayoutNotes, SettingsDumpGroupsExplainWhatTheyTake) {
  const struct {
    const char* group;
    const char* note;
  } expected[] = {
      {"groupBox_CreateZrpar",
       "Only the 'New' Fields are exported to this file. Use 'Export Config' and 'Import Config' to move the values "
       "from 'Actual' to 'New'. Consider the Temperature Measurement Calibration Values!"},
      {"groupBox_SendZrpar", "Add only one Line:"},
  };
  for (const auto& e : expected) {
    const LayoutNode* group = findNode(windowLayout(), QLatin1String(e.group));
    // ASSERT leaves the test at once, which keeps the next line from dereferencing a null group;
    // rows after a missing group are then not checked.
    ASSERT_NE(group, nullptr) << e.group;
    // Comparing with a one-element list demands exactly one note in the group, so a second note at
    // any depth fails as surely as a changed text.
    EXPECT_EQ(notesIn(*group), QStringList{QLatin1String(e.note)}) << e.group;
  }
}

TEST_F(WindowLayoutTest, BottomStripStartsAsSpecified) {
  struct Expected {
    const char* name;
    ControlKind kind;
    const char* text;
    bool enabled;
  };
  // Of the configuration buttons only Import Config starts enabled; Export, Read and Write start
  // disabled.
  const Expected strip[] = {
      {"label_status", ControlKind::Label, "", true},
      {"label_connect", ControlKind::Label, "Connect: ", true},
      {"label309", ControlKind::Label, "Device Status", true},
      {"label_DriverStatus", ControlKind::Label, "", true},
      {"textBox_login", ControlKind::TextBox, "", true},
      {"button_login", ControlKind::Button, "Login", true},
      {"label369", ControlKind::Label, "CH1", true},
      {"label371", ControlKind::Label, "CH2", true},
      {"label_Bar_ObjectTemp1", ControlKind::Label, "Object T", true},
      {"label_Bar_ObjectTemp2", ControlKind::Label, "Object T", true},
      {"label_Bar_ActCurrent1", ControlKind::Label, "Act Current", true},
      {"label_Bar_ActCurrent2", ControlKind::Label, "Act Current", true},
      {"label_Bar_ActVoltage1", ControlKind::Label, "Act Voltage", true},
      {"label_Bar_ActVoltage2", ControlKind::Label, "Act Voltage", true},
      {"button_Reset", ControlKind::Button, "Reset TEC", true},
      {"button_ImportConfig", ControlKind::Button, "Import Config", true},
      {"button_ExportConfig", ControlKind::Button, "Export Config", false},
      {"button_ReadConfig", ControlKind::Button, "Read Config", false},
      {"button_WriteConfig", ControlKind::Button, "Write Config", false},
  };
  for (const Expected& e : strip) {
    // A lookup through find() gives a pointer that can be tested, so a missing control is reported
    // by name before its properties are read.
    const Control* control = model.find(e.name);
    ASSERT_NE(control, nullptr) << e.name;
    EXPECT_EQ(control->kind(), e.kind) << e.name;
    EXPECT_EQ(control->text(), e.text) << e.name;
    EXPECT_EQ(control->enabled(), e.enabled) << e.name;
  }
  // Colours are checked apart from the table, whose rows have no column for them.
  EXPECT_EQ(model["panel_connect"].backColor(), colors::kRed);
  EXPECT_EQ(model["label_DriverStatus"].backColor(), colors::kGray);
}

TEST_F(WindowLayoutTest, TimersHaveTheirIntervalsAndOnlyTheCommunicationTimerWaits) {
  struct Expected {
    const char* name;
    int interval;
    bool running;
  };
  // For a timer control, value() holds the interval and enabled() tells whether it runs. timer_com
  // is thus expected with 100 and stopped, while the other two start running with 500.
  const Expected timers[] = {{"timer_com", 100, false}, {"timer_ChartRun", 500, true}, {"timer_SaveMoniData", 500, true}};
  for (const Expected& e : timers) {
    EXPECT_EQ(model[e.name].kind(), ControlKind::Timer) << e.name;
    EXPECT_EQ(model[e.name].value(), e.interval) << e.name;
    EXPECT_EQ(model[e.name].enabled(), e.running) << e.name;
  }
}

// Controls that the features address by name but that no binding row creates: if one is
// missing or starts in the wrong state, its feature silently does nothing or misbehaves.
TEST_F(WindowLayoutTest, ControlsTheFeaturesAddressStartAsTheyExpect) {
  // One state a row, each naming the single departure from an enabled, visible control. kHidden
  // therefore still expects enabled, and kDisabled still expects visible.
  enum State { kPlain, kDisabled, kChecked, kUnchecked, kHidden };
  struct Expected {
    const char* name;
    ControlKind kind;
    const char* text;
    State state;
  };
  const Expected controls[] = {
      {"label_PAR_PBC_GPIO1_InputState", ControlKind::Label, "?", kPlain},
      {"label_PAR_PBC_GPIO8_InputState", ControlKind::Label, "?", kPlain},
      {"button_PAR_ADS_SELFT_TRIGGER1", ControlKind::Button, "Start (1)", kPlain},
      {"button_PAR_ADS_SELFT_TRIGGER2", ControlKind::Button, "Start (1)", kPlain},
      {"button_PAR_SINK_FILTER_RESET", ControlKind::Button, "Reset (1)", kPlain},
      {"button_COPY_DISP_STARTUP_TEXT4", ControlKind::Button, "\u2192", kPlain},
      {"linkLabel_DisplayShowInstructions", ControlKind::LinkLabel, "Show Display Format String Instructions", kPlain},
      {"textBox_InitialComSpeed", ControlKind::TextBox, "57600", kPlain},
      {"textBox_HiComSpeed", ControlKind::TextBox, "1000000", kPlain},
      {"textBox_Ethernet_IP", ControlKind::TextBox, "", kPlain},
      {"textBox_DeviceAddressForServiceCom", ControlKind::TextBox, "", kPlain},
      {"checkBox_DisableSericeCom", ControlKind::CheckBox, "Disable Service Communication", kUnchecked},
      {"button_UpdateDevice", ControlKind::Button, "Update", kDisabled},
      {"button_LoadHex", ControlKind::Button, "Browse", kPlain},
      {"textBox_SetAddress_Option", ControlKind::TextBox, "0", kDisabled},
      {"button_SetAddress_Set", ControlKind::Button, "Send Broadcast (255) Package", kDisabled},
      {"label_MonitorLoggingInterval", ControlKind::Label, "1", kPlain},
      {"label_Logger_AnzEntries", ControlKind::Label, "0", kPlain},
      {"checkBox_ExportAllValuesToCSV", ControlKind::CheckBox, "Export all Monitor Values to CSV File (Debug)", kUnchecked},
      {"button_DSO_StartLogging", ControlKind::Button, "Start Logging", kPlain},
      {"button_DSO_StopLogging", ControlKind::Button, "Stop Logging", kDisabled},
      {"label_DSO_NrOfLogEntrys", ControlKind::Label, "0", kPlain},
      {"label_log_file", ControlKind::Label, "N/A", kPlain},
      {"label_MonitorCH1ActualOutputPower", ControlKind::Label, "NA", kPlain},
      {"label_MonitorCH2ActualOutputPower", ControlKind::Label, "NA", kPlain},
      {"checkBox_EnableDebugOutput", ControlKind::CheckBox, "Enable Debug Output", kChecked},
      {"label_FastChart_PointsInCache", ControlKind::Label, "Points in cache: 0", kPlain},
      {"button_FastChartLoadData", ControlKind::Button, "Load Data", kPlain},
      {"textBox_PramID", ControlKind::TextBox, "1000", kPlain},
      {"textBox_ParInst", ControlKind::TextBox, "1", kPlain},
      {"textBox_ParValue", ControlKind::TextBox, "0", kPlain},
      {"checkBox_AutoTuning_UseSlowPI_Values", ControlKind::CheckBox, "Use Slow PI Values", kUnchecked},
      {"checkBox_AutoTune_UseRamp", ControlKind::CheckBox, "Use the Recommended Value", kChecked},
      {"checkBox_AutoTuning_DPartDampingValue", ControlKind::CheckBox, "Use the Recommended Value", kChecked},
      {"groupBox_AutoTuneRaw", ControlKind::GroupBox, "Raw Values", kDisabled},
      {"groupBox_ExpertTempLoadDefault", ControlKind::GroupBox, "Hardware depending Default Settings", kDisabled},
      {"button_ExpertTempLoadDefault", ControlKind::Button, "Load Settings", kPlain},
      {"checkBox_ImportExpertSettings", ControlKind::CheckBox,
       "Import the Temperature Measurement settings only when the serial number of the connected device is equal to "
       "the serial number stored in the ini file",
       kChecked},
      {"groupBoxPowerSupplyTemperatures", ControlKind::GroupBox, "Power Stage Temperatures", kHidden},
      {"groupBox_TEC1_DriverDebugVal", ControlKind::GroupBox, "CH1 Debug Values", kHidden},
      {"groupBox_TEC2_DriverDebugVal", ControlKind::GroupBox, "CH2 Debug Values", kHidden},
      {"groupBox_SystemDebugValues", ControlKind::GroupBox, "System Debug Values", kHidden},
  };
  for (const Expected& e : controls) {
    const Control* control = model.find(e.name);
    ASSERT_NE(control, nullptr) << e.name;
    EXPECT_EQ(control->kind(), e.kind) << e.name;
    EXPECT_EQ(control->text(), QString::fromUtf8(e.text)) << e.name;
    EXPECT_EQ(control->enabled(), e.state != kDisabled) << e.name;
    EXPECT_EQ(control->visible(), e.state != kHidden) << e.name;
    // The tick is compared for check boxes alone. Any state other than kChecked expects an
    // unticked box, so a check box entered as kPlain would be tested as unticked.
    if (e.kind == ControlKind::CheckBox) {
      EXPECT_EQ(control->checked(), e.state == kChecked) << e.name;
    }
  }
}

TEST_F(WindowLayoutTest, SelectionListsOfferTheirItems) {
  struct Expected {
    const char* name;
    QStringList items;
    int selected;
  };
  // The order of the items matters as well as their texts, since the selection is an index into
  // them: 0 stands for "USB" in the first row and "100" in the last.
  const Expected lists[] = {
      {"comboBox_ServiceSoftware_Connection", {"USB", "Ethernet"}, 0},
      {"comboBox_AutoTune_TEC_Instance", {"CH 1", "CH 2"}, 0},
      {"comboBox_AutoTune_ThermalModelSpeed", {"Fast Model", "Slow Model"}, 0},
      {"comboBox_FastChartNrOfPoints", {"100", "500", "1000", "2000", "4000", "10000"}, 0},
  };
  for (const Expected& e : lists) {
    EXPECT_EQ(model[e.name].items(), e.items) << e.name;
    EXPECT_EQ(model[e.name].selectedIndex(), e.selected) << e.name;
  }
}

// A control described twice would be placed twice in the window; the model would silently
// merge the two, so the description itself is checked.
void collectNames(const LayoutNode& node, QHash<QString, QString>& seen, QStringList& duplicates) {
  // Unnamed nodes are left out, as they would all share the empty key and be reported as
  // duplicates of one another.
  if (!node.name.isEmpty()) {
    const QString where = QStringLiteral("%1:%2").arg(node.file).arg(node.line);
    // Looked up before the insert below, which replaces the stored place. A name described at
    // a:10, b:20 and c:30 therefore gives two entries, b:20 with a:10 and then c:30 with b:20.
    if (seen.contains(node.name)) duplicates << node.name + " at " + where + " and " + seen[node.name];
    seen.insert(node.name, where);
  }
  // The same hash and list go down through the whole tree, so a name repeated in a distant branch
  // is found too.
  for (const LayoutNode& child : node.children) collectNames(child, seen, duplicates);
}

TEST_F(WindowLayoutTest, EveryNameIsDescribedOnce) {
  QHash<QString, QString> seen;
  QStringList duplicates;
  collectNames(windowLayout(), seen, duplicates);
  // Clashes are collected first and printed together, one per line, so a single run shows them all
  // with their places.
  EXPECT_TRUE(duplicates.isEmpty()) << duplicates.join("\n").toStdString();
}

}  // namespace
}  // namespace vkc
