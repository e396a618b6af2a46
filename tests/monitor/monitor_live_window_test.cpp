// The chart page of the real window after a minute of simulated running: the simulated
// controller heats channel 1 and cools channel 2 under temperature control, the chart samples
// every 500 ms of simulated time, and the page is pictured for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <qcustomplot.h>

#include <chrono>
#include <cmath>

#include "monitor/monitor_chart.h"
#include "params/binding_table.h"
#include "sim/catalogue.h"
#include "tests/monitor/monitor_fixture.h"
#include "ui/main_window.h"

namespace vkc::test {
namespace {

TEST(MonitorLiveWindow, TheChartDrawsAMinuteOfTheSimulatedControllersValues) {
  Form1Harness harness;
  harness.connect();
  ASSERT_TRUE(harness.form.link().gbServiceComOK);
  for (unsigned channel : {1U, 2U}) {
    harness.sim.setParameter(sim::pid::kInputMode, channel, 2);  // temperature controller
    harness.sim.setParameter(sim::pid::kOutputEnable, channel, 1);
  }
  harness.sim.setParameter(sim::pid::kTargetTemp, 1, 40.0);
  harness.sim.setParameter(sim::pid::kTargetTemp, 2, 15.0);

  // The form's own chart would run on the computer's clock; this one, on the same controls, runs
  // on simulated time and is the one the window shows (the last attached). Both follow the
  // window's chart timer, so it is stopped: the test samples by hand, and a real tick inside
  // processEvents() (the form's chart showing for the first time) would untick the boxes below.
  Form1& form = harness.form;
  SideContext side(harness);
  FeatureContext& context = side.context;
  ManualClock clock;
  MonitorChart chart(context, clock);
  form.controls()[QStringLiteral("timer_ChartRun")].setEnabled(false);

  MainWindow window(form.controls(), builtInRowCaption);
  window.show();
  auto* tabs = qobject_cast<QTabWidget*>(window.widget(QStringLiteral("tabControl1")));
  ASSERT_NE(tabs, nullptr);
  const int minute = MonitorChart::kSamplesPerMinute;
  for (int sample = 0; sample < minute; ++sample) {
    // The chart tab comes on screen half-way: from then on channel 1 only, until boxes are checked.
    if (sample == minute / 2) tabs->setCurrentWidget(window.widget(QStringLiteral("tabPage_Chart")));
    harness.sim.advance(std::chrono::milliseconds(MonitorChart::kSamplePeriodMs));
    form.CommunicationManagement();
    clock.time = clock.time.addMSecs(MonitorChart::kSamplePeriodMs);
    chart.GraphFunctions_Run();
  }
  EXPECT_EQ(chart.CntStartDisable(), 1);
  const std::vector<float>& temperature1 = chart.model().values(0);
  ASSERT_EQ(temperature1.size(), static_cast<std::size_t>(minute));
  EXPECT_FALSE(std::isnan(temperature1.front()));
  EXPECT_GT(temperature1.back(), temperature1.front()) << "channel 1 heats towards 40 °C";
  EXPECT_LT(chart.model().values(1).back(), chart.model().values(1).front()) << "channel 2 cools towards 15 °C";

  const QString folder = QStringLiteral(VKC_MONITOR_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  const auto save = [&](const char* name) {
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name))) << name;
  };
  save("chart_first_minute_channel1.png");

  // Every series, in a one-minute window, with a fixed control-variable axis.
  for (const char* box :
       {"checkBox_Chart_ObjTemp2", "checkBox_Chart_Current2", "checkBox_Chart_CtrVar1", "checkBox_Chart_CtrVar2"}) {
    form.controls()[QLatin1String(box)].setChecked(true);
  }
  form.controls()[QStringLiteral("textBox_Chart_Temp_NrOfPoints")].setText(QStringLiteral("1"));
  form.controls()[QStringLiteral("button_Chart_Temp_Set")].click();
  form.controls()[QStringLiteral("checkBox_Chart_Aux_Right_AutoScale")].setChecked(false);  // -100 .. 100
  harness.sim.advance(std::chrono::milliseconds(MonitorChart::kSamplePeriodMs));
  form.CommunicationManagement();
  clock.time = clock.time.addMSecs(MonitorChart::kSamplePeriodMs);
  chart.GraphFunctions_Run();
  save("chart_first_minute_all_series.png");

  auto* plot = qobject_cast<QCustomPlot*>(window.widget(QStringLiteral("chart1")));
  ASSERT_NE(plot, nullptr);
  for (int series = 0; series < 8; ++series) EXPECT_TRUE(plot->graph(series)->visible()) << series;
  EXPECT_EQ(plot->axisRect(1)->axis(QCPAxis::atRight)->range(), QCPRange(-100, 100));
  const QCPRange time = plot->axisRect(0)->axis(QCPAxis::atBottom)->range();
  EXPECT_EQ(time.size(), 120.0);
  EXPECT_EQ(time, plot->axisRect(1)->axis(QCPAxis::atBottom)->range());

  // Hours at a steady temperature: the sensor noise (±0.002 °C) stays a thin line, the axis
  // opens up to half a degree. Channel 1 only again, so the "[%]" axis goes.
  for (const char* box :
       {"checkBox_Chart_ObjTemp2", "checkBox_Chart_Current2", "checkBox_Chart_CtrVar1", "checkBox_Chart_CtrVar2"}) {
    form.controls()[QLatin1String(box)].setChecked(false);
  }
  form.controls()[QStringLiteral("textBox_Chart_Temp_NrOfPoints")].setText(QStringLiteral("10"));
  form.controls()[QStringLiteral("button_Chart_Temp_Set")].click();
  ChartModel& model = chart.model();
  std::vector<float> last(model.seriesCount());
  for (int series = 0; series < model.seriesCount(); ++series) last[static_cast<std::size_t>(series)] = model.values(series).back();
  const auto steady = [&](int samples) {
    for (int i = 0; i < samples; ++i) {
      clock.time = clock.time.addMSecs(MonitorChart::kSamplePeriodMs);
      std::vector<float> values = last;
      values[0] = 40.0F + 0.001F * static_cast<float>((i * 7) % 5 - 2);
      values[1] = 15.0F + 0.001F * static_cast<float>((i * 3) % 5 - 2);
      values[6] = 40.0F;
      values[7] = 15.0F;
      model.appendSample(clock.time.toMSecsSinceEpoch(), values);
      MonitorChart::keepWithinBound(model);
    }
    model.setViewStart(static_cast<double>(model.pointCount()) - *model.viewSize());
  };
  steady(20 * MonitorChart::kSamplesPerMinute);
  save("chart_steady.png");
  EXPECT_FALSE(plot->axisRect(1)->axis(QCPAxis::atRight)->visible());
  EXPECT_GE(plot->axisRect(0)->axis(QCPAxis::atLeft)->range().size(), 0.5);

  // Seven hours: the whole bound in the window, the cut behind it.
  form.controls()[QStringLiteral("textBox_Chart_Temp_NrOfPoints")].setText(QStringLiteral("420"));
  form.controls()[QStringLiteral("button_Chart_Temp_Set")].click();
  steady(static_cast<int>(MonitorChart::kMaxPoints) - static_cast<int>(model.pointCount()) + 1);
  steady(static_cast<int>(MonitorChart::kMaxPoints - MonitorChart::kCutPoints) - 10);
  save("chart_seven_hours.png");
  EXPECT_GT(model.pointCount(), MonitorChart::kCutPoints);
  EXPECT_FALSE(plot->axisRect(0)->axis(QCPAxis::atBottom)->tickVectorLabels().isEmpty());
}

}  // namespace
}  // namespace vkc::test
