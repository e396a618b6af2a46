// Finding a setting and what a bound control says about itself, without a window: the index
// over the built-in binding table with the groups of the shipped layout and the built-in
// remote names, and the tooltip text with and without limits from the controller.

#include <gtest/gtest.h>

#include <QLocale>

#include <vector>

#include "controls/window_layout.h"
#include "params/binding_table.h"
#include "params/setting_index.h"
#include "params/setting_tooltip.h"
#include "remote/remote_names.h"

namespace vkc {
namespace {

SettingNames shippedNames() {
  return {groupCaptions(windowLayout()), RemoteNameTables::builtIn().namesByControl()};
}

const SettingIndex& shippedIndex() {
  static const SettingIndex index(BindingTable::builtIn(), shippedNames());
  return index;
}

QStringList labels(const std::vector<const BindingRow*>& rows) {
  QStringList names;
  for (const BindingRow* row : rows) names << row->label;
  return names;
}

TEST(SettingIndex, FindsBySearchedTextBestMatchFirst) {
  struct Case {
    const char* query;
    const char* first;     // the best hit
    const char* alsoFound; // another row the query must find, or nullptr
    const char* notFound;  // a row it must not find, or nullptr
  };
  const Case cases[] = {
      // Caption, any case: every caption that starts so, in table order.
      {"target object temp", "label_TargetObjectTemp1", "label_PAR_TEMP2_REGUL_NOM", "label_PAR_PBC_GPIO_FUNC1"},
      // The group tells the channels apart.
      {"CH2 nominal target", "label_PAR_TEMP2_REGUL_NOM", nullptr, "label_PAR_TEMP1_REGUL_NOM"},
      // Configuration keys: the display label and the input, whole.
      {"label_PAR_TEMP2_REGUL_NOM", "label_PAR_TEMP2_REGUL_NOM", nullptr, "label_PAR_TEMP1_REGUL_NOM"},
      {"TEXTBOX_PAR_TEMP1_REGUL_NOM", "label_PAR_TEMP1_REGUL_NOM", nullptr, nullptr},
      // Parameter numbers, with or without "0x".
      {"0x0102005A", "label_PAR_SINK1_TEMPERATURE", nullptr, "label_PAR_OBJ1_TEMPERATURE"},
      {"0008007f", "label_PAR_PBC_GPIO_FUNC1", "label_PAR_PBC_GPIO_FUNC8", "label_PAR_TEMP1_REGUL_NOM"},
      // A remote name.
      {"Temperature Control.CH1 Nominal Temperature.Target Object Temp", "label_PAR_TEMP1_REGUL_NOM", nullptr,
       "label_PAR_TEMP2_REGUL_NOM"},
      // The page path.
      {"gpio general gpio3", "label_PAR_PBC_GPIO_FUNC3", nullptr, "label_PAR_PBC_GPIO_FUNC1"},
  };
  for (const Case& c : cases) {
    const QStringList found = labels(shippedIndex().find(QString::fromUtf8(c.query)));
    ASSERT_FALSE(found.isEmpty()) << c.query;
    EXPECT_EQ(found.front().toStdString(), c.first) << c.query;
    if (c.alsoFound) EXPECT_TRUE(found.contains(QString::fromLatin1(c.alsoFound))) << c.query;
    if (c.notFound) EXPECT_FALSE(found.contains(QString::fromLatin1(c.notFound))) << c.query;
  }
}

TEST(SettingIndex, AnExactNameOutranksCaptionsThatMerelyHoldTheWord) {
  // "Kp" is in several captions; a caption that starts with the query comes before one that
  // only holds it, and neither before the row whose key is the query.
  const auto hits = shippedIndex().find(QStringLiteral("label_PAR_TEMP1_REGUL_KP"));
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front()->label.toStdString(), "label_PAR_TEMP1_REGUL_KP");
  const QStringList object = labels(shippedIndex().find(QStringLiteral("object temperature")));
  const qsizetype startsWith = object.indexOf(QStringLiteral("label_PAR_OBJ1_TEMPERATURE"));
  const qsizetype holds = object.indexOf(QStringLiteral("label_TargetObjectTemp1"));
  ASSERT_GE(startsWith, 0);
  ASSERT_GE(holds, 0);
  EXPECT_LT(startsWith, holds);
}

TEST(SettingIndex, BlankOrUnknownQueriesFindNothingAndTheListIsBounded) {
  EXPECT_TRUE(shippedIndex().find(QString()).empty());
  EXPECT_TRUE(shippedIndex().find(QStringLiteral("   ")).empty());
  EXPECT_TRUE(shippedIndex().find(QStringLiteral("no such setting anywhere")).empty());
  EXPECT_EQ(shippedIndex().find(QStringLiteral("ch"), 7).size(), 7u);
}

// The innermost group: "Function" tells GPIO1's function from its other settings.
TEST(SettingIndex, HitsNameEveryTabLevelAndTheGroup) {
  const BindingRow* gpio = BindingTable::builtIn().findByLabel(QStringLiteral("label_PAR_PBC_GPIO_FUNC1"));
  ASSERT_NE(gpio, nullptr);
  EXPECT_EQ(SettingIndex::pagePath(*gpio), QStringLiteral("Advanced → GPIO → GPIO General"));
  const QString line = shippedIndex().hitText(*gpio);
  EXPECT_TRUE(line.contains(QStringLiteral("Advanced → GPIO → GPIO General → Function"))) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral("label_PAR_PBC_GPIO_FUNC1"))) << line.toStdString();
}

TEST(SettingIndex, CaptionsSplitIntoTextAndUnit) {
  struct Case {
    const char* caption;
    const char* text;
    const char* unit;
  };
  const Case cases[] = {{"Target Object Temp [°C]", "Target Object Temp", "°C"},
                        {"Firmware Version  [..]", "Firmware Version", ""},
                        {"GPIO1", "GPIO1", ""},
                        {"Coarse Temp Ramp [°C/s]", "Coarse Temp Ramp", "°C/s"}};
  for (const Case& c : cases) {
    const CaptionParts parts = splitCaption(QString::fromUtf8(c.caption));
    EXPECT_EQ(parts.text, QString::fromUtf8(c.text)) << c.caption;
    EXPECT_EQ(parts.unit, QString::fromUtf8(c.unit)) << c.caption;
  }
}

sParLimits floatLimits(float minimum, float maximum) {
  return {kParTypeFloat, sParLimits::floatToWord(minimum), sParLimits::floatToWord(maximum)};
}

TEST(SettingTooltip, NamesCaptionUnitKeyParameterAndRemoteName) {
  const BindingRow& row = *BindingTable::builtIn().findByLabel(QStringLiteral("label_PAR_TEMP1_REGUL_NOM"));
  const NumberText numbers(QLocale::c());
  const QString unread = settingTooltip(row, shippedNames(), sParLimits{}, numbers);
  const QStringList lines = unread.split(QLatin1Char('\n'));
  EXPECT_EQ(lines.value(0), QStringLiteral("Target Object Temp"));
  EXPECT_TRUE(lines.contains(QStringLiteral("Unit: °C"))) << unread.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Limits: not read from the controller yet"))) << unread.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Configuration key: label_PAR_TEMP1_REGUL_NOM"))) << unread.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Parameter 0x00020014, instance 1"))) << unread.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Remote name: Temperature Control.CH1 Nominal Temperature.Target Object Temp")))
      << unread.toStdString();

  // Read (and read again) from the controller: the limits follow.
  EXPECT_TRUE(settingTooltip(row, shippedNames(), floatLimits(-40.0f, 150.0f), numbers)
                  .contains(QStringLiteral("Limits: -40 to 150 (from the controller)")));
  EXPECT_TRUE(settingTooltip(row, shippedNames(), floatLimits(-20.5f, 99.0f), numbers)
                  .contains(QStringLiteral("Limits: -20.5 to 99 (from the controller)")));
}

TEST(SettingTooltip, LimitsAreShownAsTheValueIsScaledInTheUsersLocale) {
  // A value shown in hundredths: the device's 0..5000 are 0.00 to 50.00 on the window.
  BindingRow row;
  row.label = QStringLiteral("label_PAR_X");
  row.caption = QStringLiteral("Something [V]");
  row.parId = 0x00020099;
  row.inst = 2;
  row.factor = 0.01;
  row.nbDeci = 2;
  const sParLimits limits{kParTypeInteger, 0, 5000};
  EXPECT_TRUE(settingTooltip(row, {}, limits, NumberText(QLocale::c())).contains(QStringLiteral("Limits: 0.00 to 50.00")));
  EXPECT_TRUE(settingTooltip(row, {}, limits, NumberText(QLocale(QLocale::German)))
                  .contains(QStringLiteral("Limits: 0,00 to 50,00")));
  const QString text = settingTooltip(row, {}, limits, NumberText(QLocale::c()));
  EXPECT_TRUE(text.contains(QStringLiteral("Parameter 0x00020099, instance 2"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Remote name"))) << text.toStdString();
}

TEST(SettingTooltip, SelectionsAndTextsShowNoNumericLimits) {
  const NumberText numbers(QLocale::c());
  for (const BindingRow& row : BindingTable::builtIn().rows()) {
    if (row.kind == RowKind::Numeric) continue;
    const QString text = settingTooltip(row, shippedNames(), floatLimits(0, 1), numbers);
    EXPECT_FALSE(text.contains(QStringLiteral("Limits"))) << row.label.toStdString();
    if (row.kind == RowKind::Text)
      EXPECT_TRUE(text.contains(QStringLiteral("ZrCom parameter %1").arg(row.parId))) << text.toStdString();
  }
}

}  // namespace
}  // namespace vkc
