// The chart model: automatic axis ranges follow the shown points in the view window, the time
// axis is ticked at round local times, and a cut keeps the keys of the points that stay.

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <limits>
#include <vector>

#include "monitor/chart_model.h"

namespace vkc {
namespace {

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

ChartDescription twoAxes() {
  return {{{0, AxisSide::Primary, QStringLiteral("T"), true}, {1, AxisSide::Secondary, QStringLiteral("%"), false}},
          {{QStringLiteral("a"), 0, Qt::blue, 2}, {QStringLiteral("b"), 0, Qt::red, 1}, {QStringLiteral("c"), 1, Qt::green, 1}},
          QStringLiteral("Time"),
          QStringLiteral("HH:mm"),
          60000};
}

std::int64_t localMs(int hour, int minute, int second, int ms = 0) {
  return QDateTime(QDate(2026, 3, 5), QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
}

TEST(ChartModel, AutomaticLimitsFollowTheShownSeriesInTheViewWindowOnly) {
  ChartModel model(twoAxes());
  const std::vector<std::vector<float>> samples = {
      {500.0F, -100.0F, 1.0F},  // outside the window below
      {10.0F, 20.0F, kEmpty},   {12.0F, kEmpty, 50.0F}, {kEmpty, 30.0F, 40.0F},
  };
  for (const auto& sample : samples) model.appendSample(0, sample);
  model.setViewSize(3.0);
  model.setViewStart(2.0);  // point i stands at position i + 1: [2, 5] shows points 1 to 3
  ValueRange range = model.shownRange(0);
  EXPECT_NEAR(range.lower, 10.0 - 1.0, 1e-9);  // 5 % of the span of 20 on each side
  EXPECT_NEAR(range.upper, 30.0 + 1.0, 1e-9);

  model.setSeriesEnabled(1, false);  // a hidden series does not stretch its axis
  range = model.shownRange(0);
  EXPECT_NEAR(range.lower, 10.0 - 0.1, 1e-9);
  EXPECT_NEAR(range.upper, 12.0 + 0.1, 1e-9);

  model.setAxisMaximum(0, 100.0);  // one fixed limit, the other from the data
  range = model.shownRange(0);
  EXPECT_NEAR(range.lower, 9.9, 1e-9);
  EXPECT_EQ(range.upper, 100.0);
  model.setAxisMinimum(0, -5.0);
  range = model.shownRange(0);
  EXPECT_EQ(range.lower, -5.0);
  EXPECT_EQ(range.upper, 100.0);

  // A flat line and an axis without any value still get a range to draw.
  model.setAxisMinimum(0, std::nullopt);
  model.setAxisMaximum(0, std::nullopt);
  model.setSeriesEnabled(0, false);
  range = model.shownRange(0);
  EXPECT_LT(range.lower, range.upper);
  range = model.shownRange(1);
  EXPECT_NEAR(range.lower, 40.0 - 0.5, 1e-9);
  EXPECT_NEAR(range.upper, 50.0 + 0.5, 1e-9);
}

TEST(ChartModel, TimeTicksFallOnTheFirstPointOfEachRoundMinuteAndNeverRepeat) {
  ChartModel model(twoAxes());
  // Four minutes of samples every 500 ms from 14:07:09.300.
  for (int i = 0; i < 480; ++i) model.appendSample(localMs(14, 7, 9, 300) + i * 500, std::vector<float>{1, 2, 3});
  std::vector<TimeTick> ticks = model.timeTicks(10);
  ASSERT_EQ(ticks.size(), 4U);
  const char* labels[] = {"14:08", "14:09", "14:10", "14:11"};
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(ticks[i].label, QLatin1String(labels[i]));
    // 14:08:00.300 is sample 102, at position 103.
    EXPECT_EQ(ticks[i].position, 103.0 + 120.0 * static_cast<double>(i));
  }
  // Fewer labels fit: a longer round step, on even minutes.
  ticks = model.timeTicks(2);
  ASSERT_EQ(ticks.size(), 2U);
  EXPECT_EQ(ticks[0].label, QLatin1String("14:08"));
  EXPECT_EQ(ticks[1].label, QLatin1String("14:10"));
  // A window shorter than a minute shows at most one label: "hh:mm" cannot tell two apart.
  model.setViewSize(60.0);
  model.setViewStart(200.0);
  ticks = model.timeTicks(10);
  ASSERT_EQ(ticks.size(), 1U);
  EXPECT_EQ(ticks[0].label, QLatin1String("14:09"));
}

TEST(ChartModel, RemovingTheOldestKeepsTheRestAndCountsWhatWasRemoved) {
  ChartModel model(twoAxes());
  for (int i = 0; i < 10; ++i) model.appendSample(i, std::vector<float>{static_cast<float>(i), kEmpty, 0});
  std::size_t removedSignal = 0;
  QObject::connect(&model, &ChartModel::oldestRemoved, [&](std::size_t count) { removedSignal = count; });
  model.removeOldest(7);
  EXPECT_EQ(removedSignal, 7U);
  EXPECT_EQ(model.pointCount(), 3U);
  EXPECT_EQ(model.removedBefore(), 7);
  EXPECT_EQ(model.timeAt(0), 7);
  EXPECT_EQ(model.values(0), (std::vector<float>{7, 8, 9}));
  EXPECT_TRUE(std::isnan(model.values(1)[2]));
  model.removeOldest(99);  // never more than there is
  EXPECT_EQ(model.pointCount(), 0U);
  EXPECT_EQ(model.removedBefore(), 10);
  // A new snapshot starts over.
  model.appendSample(0, std::vector<float>{1, 2, 3});
  model.clear();
  EXPECT_EQ(model.pointCount(), 0U);
  EXPECT_EQ(model.removedBefore(), 0);
  EXPECT_TRUE(model.values(2).empty());
}

TEST(ChartModel, AChartControlFindsItsModelOnlyWhileTheModelLives) {
  Control chart(ControlKind::Chart, QStringLiteral("chart1"));
  EXPECT_EQ(chartModelOf(chart), nullptr);
  {
    ChartModel model(twoAxes());
    model.attachTo(chart);
    EXPECT_EQ(chartModelOf(chart), &model);
  }
  EXPECT_EQ(chartModelOf(chart), nullptr);
}

}  // namespace
}  // namespace vkc
