#include <gtest/gtest.h>

#include <QSet>

#include "controls/colors.h"
#include "ui/window_layout.h"

namespace vkc {
namespace {

class WindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { createWindowControls(model); }
  ControlModel model;
};

TEST_F(WindowLayoutTest, MainTabsListTheirPagesInOrder) {
  EXPECT_EQ(model["tabControl1"].items(),
            (QStringList{"tabPage_Monitor", "tabPage_Chart", "tabPage_FastChart", "tabPage_Settings",
                         "tabPage_Temp_PID", "tabPage_TemperatureObject", "tabPage_TemperatureSink",
                         "tabPage_AutoTuning", "tabPage_Maintenance", "tabPage_Advanced", "tabPage_ZR",
                         "tabPage_Control", "tabPage_Debug"}));
  EXPECT_EQ(model["tabControl_Expert"].items(),
            (QStringList{"tabPage_TempMeas", "tabPage_TempConversion", "tabPage_AdsSelfCheck", "tabPage_LUT",
                         "tabPage_Display", "tabPage_GPIO", "tabPage_FAN", "tabPage_Misc"}));
  EXPECT_EQ(model["tabControl_GPIO"].items(), (QStringList{"tabPage_GPIOGeneral", "tabPage_GPIODetail"}));

  const QStringList texts{"Monitor", "Chart", "Fast Chart", "Operation", "Temperature Control",
                          "Object Temperature", "Sink Temperature", "Auto Tuning", "Maintenance",
                          "Advanced", "ZR", "Control", "Debug"};
  for (int i = 0; i < texts.size(); ++i)
    EXPECT_EQ(model[model["tabControl1"].items()[i]].text(), texts[i]);
  EXPECT_EQ(model["tabPage_Advanced"].text(), "Advanced");
  EXPECT_EQ(model["tabPage_GPIOGeneral"].text(), "GPIO General");
}

TEST_F(WindowLayoutTest, BottomStripStartsAsSpecified) {
  struct Expected {
    const char* name;
    ControlKind kind;
    const char* text;
    bool enabled;
  };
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
    const Control* control = model.find(e.name);
    ASSERT_NE(control, nullptr) << e.name;
    EXPECT_EQ(control->kind(), e.kind) << e.name;
    EXPECT_EQ(control->text(), e.text) << e.name;
    EXPECT_EQ(control->enabled(), e.enabled) << e.name;
  }
  EXPECT_EQ(model["panel_connect"].backColor(), colors::kRed);
  EXPECT_EQ(model["label_DriverStatus"].backColor(), colors::kGray);
}

TEST_F(WindowLayoutTest, TimersHaveTheirIntervalsAndOnlyTheCommunicationTimerWaits) {
  struct Expected {
    const char* name;
    int interval;
    bool running;
  };
  const Expected timers[] = {{"timer_com", 100, false}, {"timer_ChartRun", 500, true}, {"timer_SaveMoniData", 500, true}};
  for (const Expected& e : timers) {
    EXPECT_EQ(model[e.name].kind(), ControlKind::Timer) << e.name;
    EXPECT_EQ(model[e.name].value(), e.interval) << e.name;
    EXPECT_EQ(model[e.name].enabled(), e.running) << e.name;
  }
}

// A control described twice would be placed twice in the window; the model would silently
// merge the two, so the description itself is checked.
void collectNames(const LayoutNode& node, QHash<QString, QString>& seen, QStringList& duplicates) {
  if (!node.name.isEmpty()) {
    const QString where = QStringLiteral("%1:%2").arg(node.file).arg(node.line);
    if (seen.contains(node.name)) duplicates << node.name + " at " + where + " and " + seen[node.name];
    seen.insert(node.name, where);
  }
  for (const LayoutNode& child : node.children) collectNames(child, seen, duplicates);
}

TEST_F(WindowLayoutTest, EveryNameIsDescribedOnce) {
  QHash<QString, QString> seen;
  QStringList duplicates;
  collectNames(windowLayout(), seen, duplicates);
  EXPECT_TRUE(duplicates.isEmpty()) << duplicates.join("\n").toStdString();
}

}  // namespace
}  // namespace vkc
