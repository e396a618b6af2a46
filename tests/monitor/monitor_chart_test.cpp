// The monitor chart on the window's controls: what a sample takes and when, the bound cut,
// the window and auto-scroll, the axis-range rule and the one-shot first showing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "monitor/monitor_chart.h"
#include "params/number_text.h"
#include "tests/monitor/monitor_fixture.h"

namespace vkc::test {
namespace {

const char* const kSources[] = {"label_PAR_OBJ1_TEMPERATURE",   "label_PAR_OBJ2_TEMPERATURE", "label_PAR_TEC1_Act_I",
                                "label_PAR_TEC2_Act_I",         "label_PAR_TEMP1_CTRL_VAR",   "label_PAR_TEMP2_CTRL_VAR",
                                "label_PAR_TEMP1_NOM_RAMP_NOM", "label_PAR_TEMP2_NOM_RAMP_NOM"};

struct MonitorChartTest : MonitorFixture, ::testing::Test {
  std::vector<float> newestSample() {
    std::vector<float> values;
    for (int series = 0; series < 8; ++series) values.push_back(chart.model().values(series).back());
    return values;
  }
  void samples(int count) {
    for (int i = 0; i < count; ++i) {
      clock.time = clock.time.addMSecs(MonitorChart::kSamplePeriodMs);
      chart.GraphFunctions_Run();
    }
  }
  QString number(double value) const { return engine.numbers().general(value); }

  MonitorChart chart{context, clock};
};

TEST_F(MonitorChartTest, ASampleTakesTheTagsWhileConnectedAndClampsOnlyTemperatures) {
  const double tags[] = {1500, -300, 1500, 2.5, -300, 12.5, 25, 1000};
  for (int series = 0; series < 8; ++series) control(kSources[series]).setTag(number(tags[series]));
  control("label_PAR_TEC2_Act_I").setTag(QStringLiteral("Typ Err"));  // only this value is empty
  control("label_PAR_TEMP2_NOM_RAMP_NOM").setTag(QString());

  // Without a service connection every point is empty and the time axis still runs on.
  chart.GraphFunctions_Run();
  for (float value : newestSample()) EXPECT_TRUE(std::isnan(value));

  link.gbServiceComOK = true;
  clock.time = clock.time.addMSecs(500);
  chart.GraphFunctions_Run();
  const std::vector<float> values = newestSample();
  const float expected[] = {1000, -273, 1500, std::nanf(""), -300, 12.5F, 25, std::nanf("")};
  for (int series = 0; series < 8; ++series) {
    if (std::isnan(expected[series])) EXPECT_TRUE(std::isnan(values[series])) << series;
    else EXPECT_EQ(values[series], expected[series]) << series;
  }
  EXPECT_EQ(chart.model().pointCount(), 2U);
  EXPECT_EQ(chart.model().timeAt(1), clock.time.toMSecsSinceEpoch());
  EXPECT_TRUE(std::isnan(MonitorChart::LimitTempRange(std::nanf(""))));
}

TEST_F(MonitorChartTest, PassingTheUpperBoundCutsEverySeriesToSixHoursInOneTick) {
  int rescales = 0;
  QObject::connect(&chart.model(), &ChartModel::rescaleRequested, [&rescales] { ++rescales; });
  samples(50400);
  EXPECT_EQ(chart.model().pointCount(), 50400U);
  EXPECT_EQ(rescales, 0);
  const std::int64_t keptFirst = chart.model().timeAt(50401 - 43200);
  samples(1);
  EXPECT_EQ(chart.model().pointCount(), 43200U);
  for (int series = 0; series < 8; ++series) EXPECT_EQ(chart.model().values(series).size(), 43200U);
  EXPECT_EQ(chart.model().timeAt(0), keptFirst);
  EXPECT_EQ(rescales, 1);
  EXPECT_EQ(chart.model().viewStart(), 43200.0 - 1200.0);  // auto-scroll on the newest window
}

TEST_F(MonitorChartTest, TheWindowLengthIsMinutesTimesOneHundredTwenty) {
  struct Case {
    const char* text;
    double points;
  };
  // A length that is no number, or none at all, gives the ten minutes of the start.
  const Case cases[] = {{"abc", 1200}, {"0.5", 60}, {"3", 360}, {"0", 1200}, {"-3", 1200}, {"", 1200}};
  EXPECT_EQ(chart.model().viewSize(), 1200.0);  // applied when the chart attached
  for (const Case& c : cases) {
    QString text = QString::fromLatin1(c.text);
    text.replace(QLatin1Char('.'), engine.numbers().locale().decimalPoint());
    control("textBox_Chart_Temp_NrOfPoints").setText(text);
    control("button_Chart_Temp_Set").click();
    EXPECT_EQ(chart.model().viewSize(), c.points) << c.text;
  }
}

TEST_F(MonitorChartTest, AutoScrollMovesTheViewOnlyOnceTheWindowIsFull) {
  samples(1199);
  EXPECT_EQ(chart.model().viewStart(), 0.0);
  samples(1);
  EXPECT_EQ(chart.model().viewStart(), 0.0);
  samples(1);
  EXPECT_EQ(chart.model().viewStart(), 1.0);
  control("checkBox_Chart_Temp_AutoScroll").setChecked(false);
  samples(5);
  EXPECT_EQ(chart.model().viewStart(), 1.0);
  // A new window length leaves the view where it is until the next sample moves it.
  control("checkBox_Chart_Temp_AutoScroll").setChecked(true);
  control("textBox_Chart_Temp_NrOfPoints").setText(QStringLiteral("1"));
  control("button_Chart_Temp_Set").click();
  EXPECT_EQ(chart.model().viewStart(), 1.0);
  samples(1);
  EXPECT_EQ(chart.model().viewStart(), 1207.0 - 120.0);
}

TEST_F(MonitorChartTest, AnAxisRangeThatIsNoRangeFallsBackToAutomaticAndChecksItsBoxAgain) {
  const struct {
    const char* autoScale;
    const char* minimum;
    const char* maximum;
    int axis;
  } axes[] = {
      {"checkBox_Chart_Temp_Left_AutoScale", "textBox_Chart_Temp_Left_Min", "textBox_Chart_Temp_Left_Max", 0},
      {"checkBox_Chart_Aux_Left_AutoScale", "textBox_Chart_Aux_Left_Min", "textBox_Chart_Aux_Left_Max", 1},
      {"checkBox_Chart_Aux_Right_AutoScale", "textBox_Chart_Aux_Right_Min", "textBox_Chart_Aux_Right_Max", 2},
  };
  struct Case {
    const char* minimum;
    const char* maximum;
    bool fixed;
  };
  const Case cases[] = {{"5", "5", false}, {"10", "5", false}, {"-", "5", false},
                        {"", "5", false},  {"1", "abc", false}, {"-20", "80", true}};
  for (const auto& axis : axes) {
    Control& box = control(axis.autoScale);
    for (const Case& c : cases) {
      control(axis.minimum).setText(QString::fromLatin1(c.minimum));
      control(axis.maximum).setText(QString::fromLatin1(c.maximum));
      box.setChecked(false);  // unchecking applies the typed range
      const AxisLimits& limits = chart.model().axisLimits(axis.axis);
      EXPECT_EQ(box.checked(), !c.fixed) << axis.autoScale << " " << c.minimum << ".." << c.maximum;
      if (c.fixed) {
        EXPECT_EQ(limits.minimum, -20.0);
        EXPECT_EQ(limits.maximum, 80.0);
      } else {
        EXPECT_FALSE(limits.minimum || limits.maximum) << axis.autoScale << " " << c.minimum;
      }
    }
    // While unchecked every keystroke applies: a half-typed number falls back at once.
    control(axis.maximum).setText(QStringLiteral("90"));
    EXPECT_EQ(chart.model().axisLimits(axis.axis).maximum, 90.0);
    control(axis.minimum).setText(QStringLiteral("-"));
    EXPECT_TRUE(box.checked());
    EXPECT_FALSE(chart.model().axisLimits(axis.axis).minimum);
  }
}

TEST_F(MonitorChartTest, TheFirstSampleOnScreenEnablesTheBoxesAndLeavesChannelOnesTemperaturesAndCurrent) {
  const char* boxes[] = {"checkBox_Chart_ObjTemp1", "checkBox_Chart_ObjTemp2", "checkBox_Chart_Current1",
                         "checkBox_Chart_Current2", "checkBox_Chart_CtrVar1",  "checkBox_Chart_CtrVar2"};
  Control& tabs = control("tabControl1");
  samples(3);  // the chart is not on screen yet: all drawn, nothing to change
  EXPECT_EQ(chart.CntStartDisable(), 0);
  for (const char* box : boxes) EXPECT_FALSE(control(box).enabled()) << box;
  for (int series = 0; series < 8; ++series) EXPECT_TRUE(chart.model().seriesEnabled(series));

  tabs.setSelectedIndex(static_cast<int>(tabs.items().indexOf(QStringLiteral("tabPage_Chart"))));
  control("Form1").setVisible(false);  // a hidden window shows no chart
  samples(1);
  EXPECT_EQ(chart.CntStartDisable(), 0);
  control("Form1").setVisible(true);
  samples(1);
  EXPECT_EQ(chart.CntStartDisable(), 1);
  for (const char* box : boxes) EXPECT_TRUE(control(box).enabled()) << box;
  const bool shown[] = {true, false, true, false, false, false, true, false};
  for (int series = 0; series < 8; ++series) EXPECT_EQ(chart.model().seriesEnabled(series), shown[series]) << series;

  // Only once: boxes the user checks stay checked.
  control("checkBox_Chart_CtrVar2").setChecked(true);
  samples(1);
  EXPECT_TRUE(chart.model().seriesEnabled(5));
  // One box hides the measured and the ramped temperature together.
  control("checkBox_Chart_ObjTemp1").setChecked(false);
  EXPECT_FALSE(chart.model().seriesEnabled(0));
  EXPECT_FALSE(chart.model().seriesEnabled(6));
}

}  // namespace
}  // namespace vkc::test
