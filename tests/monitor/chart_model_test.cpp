// The chart model: automatic axis ranges follow the shown points in the view window, the time
// axis is ticked at round local times, and a cut keeps the keys of the points that stay.

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "monitor/chart_model.h"

namespace vkc {
namespace {

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

ChartDescription twoAxes() {
  return {{{0, AxisSide::Primary, QStringLiteral("T"), true, QString(), 0.0},
           {1, AxisSide::Secondary, QStringLiteral("%"), false, QString(), 0.0}},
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
  ASSERT_EQ(ticks.size(), 5U);
  // The chart's first point tells when it started; the round minutes follow.
  EXPECT_EQ(ticks[0].label, QLatin1String("14:07"));
  EXPECT_EQ(ticks[0].position, 1.0);
  const char* labels[] = {"14:08", "14:09", "14:10", "14:11"};
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_EQ(ticks[i].label, QLatin1String(labels[i - 1]));
    // 14:08:00.300 is sample 102, at position 103.
    EXPECT_EQ(ticks[i].position, 103.0 + 120.0 * static_cast<double>(i - 1));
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

TEST(ChartModel, AChartYoungerThanAMinuteAlreadyShowsATimeLabel) {
  const struct {
    int samples;                       // every 500 ms from 14:07:09.300
    double viewSize;                   // 0: the whole series
    int maxTicks;
    std::vector<const char*> labels;   // the labels, oldest first
    std::vector<double> positions;
  } cases[] = {
      {1, 1200.0, 10, {"14:07"}, {1.0}},                           // the very first sample
      {40, 1200.0, 10, {"14:07"}, {1.0}},                          // twenty seconds in
      {110, 1200.0, 10, {"14:07", "14:08"}, {1.0, 103.0}},         // a round minute far enough on
      {110, 1200.0, 3, {"14:08"}, {103.0}},                        // too close for two labels
      {80, 0.0, 10, {"14:07"}, {1.0}},                             // the whole series
  };
  for (const auto& c : cases) {
    ChartModel model(twoAxes());
    for (int i = 0; i < c.samples; ++i) model.appendSample(localMs(14, 7, 9, 300) + i * 500, std::vector<float>{1, 2, 3});
    if (c.viewSize > 0.0) model.setViewSize(c.viewSize);
    const std::vector<TimeTick> ticks = model.timeTicks(c.maxTicks);
    ASSERT_EQ(ticks.size(), c.labels.size()) << c.samples << " samples, " << c.maxTicks << " ticks";
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_EQ(ticks[i].label, QLatin1String(c.labels[i])) << c.samples;
      EXPECT_EQ(ticks[i].position, c.positions[i]) << c.samples;
    }
  }
}

TEST(ChartModel, AWindowBetweenTwoRoundMinutesLabelsItsFirstPoint) {
  ChartModel model(twoAxes());
  for (int i = 0; i < 200; ++i) model.appendSample(localMs(14, 7, 9, 300) + i * 500, std::vector<float>{1, 2, 3});
  model.setViewSize(60.0);
  model.setViewStart(20.0);  // 14:07:18.800 to 14:07:48.800
  const std::vector<TimeTick> ticks = model.timeTicks(10);
  ASSERT_EQ(ticks.size(), 1U);
  EXPECT_EQ(ticks[0].label, QLatin1String("14:07"));
  EXPECT_EQ(ticks[0].position, 20.0);
}

TEST(ChartModel, TimesThatJumpBackAndForthNeverCrowdTheAxis) {
  ChartModel model(twoAxes());
  // A clock set back and forth by an hour between samples, for four minutes.
  for (int i = 0; i < 480; ++i) {
    const std::int64_t jump = (i % 2 == 0) ? 0 : 60 * 60 * 1000;
    model.appendSample(localMs(14, 7, 9, 300) + i * 500 + jump, std::vector<float>{1, 2, 3});
  }
  const std::vector<TimeTick> ticks = model.timeTicks(10);
  EXPECT_LE(ticks.size(), 13U);
  EXPECT_GE(ticks.size(), 2U);
  // Never two labels on top of each other: most of a label's room (480 points, 10 labels) apart.
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i].position - ticks[i - 1].position, 38.4) << i;
}

TEST(ChartModel, AutomaticLimitsOpenUpToTheAxisMinimumSpanAroundSteadyValues) {
  ChartDescription description = twoAxes();
  description.axes[0].minimumSpan = 0.5;
  const struct {
    std::vector<float> values;  // of series 0, the other series hidden
    std::optional<double> minimum, maximum;
    double lower, upper;
  } cases[] = {
      // Sensor noise of ±0.002 around 40 °C: half a degree around its middle, with the margin.
      {{40.002F, 39.998F, 40.001F}, std::nullopt, std::nullopt, 40.0 - 0.25 - 0.025, 40.0 + 0.25 + 0.025},
      // A span wider than the minimum is left as it is.
      {{20.0F, 30.0F}, std::nullopt, std::nullopt, 19.5, 30.5},
      // One fixed limit: the automatic one keeps the span from it.
      {{40.002F, 39.998F}, 39.9, std::nullopt, 39.9, 40.4},
      {{40.002F, 39.998F}, std::nullopt, 40.1, 39.6, 40.1},
      // Both fixed: exactly as set, however narrow.
      {{40.002F, 39.998F}, 39.99, 40.01, 39.99, 40.01},
  };
  for (const auto& c : cases) {
    ChartModel model(description);
    model.setSeriesEnabled(1, false);
    for (float value : c.values) model.appendSample(0, std::vector<float>{value, 0.0F, 0.0F});
    model.setAxisMinimum(0, c.minimum);
    model.setAxisMaximum(0, c.maximum);
    const ValueRange range = model.shownRange(0);
    EXPECT_NEAR(range.lower, c.lower, 1e-4) << c.values.front();
    EXPECT_NEAR(range.upper, c.upper, 1e-4) << c.values.front();
  }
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
