// A chart with many samples to a pixel column is drawn from the first, lowest, highest and
// last sample of each block of samples: checked against every sample, block by block, while the
// blocks follow new samples and cuts, and the automatic limits read from them stay those of
// all the samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "monitor/chart_model.h"

namespace vkc {
namespace {

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

ChartDescription oneSeries() {
  return {{{0, AxisSide::Primary, QStringLiteral("T"), true, QStringLiteral("°C"), 0.5}},
          {{QStringLiteral("a"), 0, Qt::blue, 2}},
          QStringLiteral("Time"),
          QStringLiteral("HH:mm"),
          60000};
}

struct DecimationCase {
  const char* name;
  std::function<float(std::size_t)> value;  // of sample i, counted from the first ever taken
  std::size_t samples;                      // taken in all
  std::size_t cutAt;                        // after this many samples the oldest go (0: never)
  std::size_t cut;                          // how many
  std::optional<double> viewStart;          // with viewSize; nothing: the whole series
  double viewSize;
  std::size_t blockSize;
};

std::vector<DecimationCase> decimationCases() {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> step(-2, 2);
  auto noise = std::make_shared<std::vector<float>>();
  for (int i = 0; i < 60000; ++i) noise->push_back(25.0F + 0.001F * static_cast<float>(step(rng)));
  const auto flatWithSpike = [](std::size_t i) { return i == 4321 ? 31.0F : 20.0F; };
  const auto step20to30 = [](std::size_t i) { return i < 5003 ? 20.0F : 30.0F; };
  const auto noisy = [noise](std::size_t i) { return (*noise)[i]; };
  const auto withGaps = [noise](std::size_t i) {
    if ((i >= 2000 && i < 2600) || i % 977 == 5) return kEmpty;
    return (*noise)[i];
  };
  return {
      {"a one-sample spike", flatWithSpike, 10000, 0, 0, std::nullopt, 0.0, 50},
      {"a dip and a spike in one block", [](std::size_t i) { return i == 700 ? 10.0F : (i == 710 ? 30.0F : 20.0F); },
       3000, 0, 0, std::nullopt, 0.0, 64},
      {"a step", step20to30, 10000, 0, 0, std::nullopt, 0.0, 37},
      {"sensor noise", noisy, 50400, 0, 0, std::nullopt, 0.0, 63},
      {"gaps", withGaps, 9000, 0, 0, std::nullopt, 0.0, 40},
      {"fewer samples than columns", noisy, 700, 0, 0, std::nullopt, 0.0, 1},
      {"the cut, noise and a step", [noisy](std::size_t i) { return i > 48000 ? noisy(i) + 5.0F : noisy(i); }, 50500,
       50401, 7201, std::nullopt, 0.0, 63},
      {"a window starting mid-block after a cut", withGaps, 20000, 15001, 3333, 1234.5, 6000.0, 7},
      {"a window ending before the newest", flatWithSpike, 8000, 0, 0, 4000.25, 2000.0, 9},
  };
}

// Every sample the view window shows, and one either side.
std::pair<std::size_t, std::size_t> drawnIndices(const ChartModel& model) {
  const std::size_t count = model.pointCount();
  if (!model.viewSize()) return {0, count - 1};
  const double first = std::ceil(model.viewStart() - 1.0);
  const double last = std::floor(model.viewStart() + *model.viewSize() - 1.0);
  const auto from = static_cast<std::size_t>(std::max(0.0, first - 1.0));
  const auto to = std::min(count - 1, static_cast<std::size_t>(last + 1.0));
  return {from, to};
}

// Takes the case's samples into `model`, asking for decimated points along the way (so that
// the blocks are kept while samples come and go) when `decimating`.
void feed(ChartModel& model, const DecimationCase& c, bool decimating) {
  std::vector<DrawnPoint> ignored;
  for (std::size_t i = 0; i < c.samples; ++i) {
    model.appendSample(static_cast<std::int64_t>(i) * 500, std::vector<float>{c.value(i)});
    if (i + 1 == c.cutAt) model.removeOldest(c.cut);
    if (decimating && (i == 0 || i % 4999 == 0)) model.decimatedPoints(0, c.blockSize, ignored);
  }
  if (c.viewStart) {
    model.setViewSize(c.viewSize);
    model.setViewStart(*c.viewStart);
  }
}

TEST(ChartDecimation, EachBlockKeepsItsFirstLowestHighestLastAndGapsOfAllItsSamples) {
  for (const DecimationCase& c : decimationCases()) {
    SCOPED_TRACE(c.name);
    ChartModel model(oneSeries());
    feed(model, c, true);
    std::vector<DrawnPoint> points;
    model.decimatedPoints(0, c.blockSize, points);
    const std::vector<float>& values = model.values(0);
    const auto [from, to] = drawnIndices(model);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().index, from);
    EXPECT_EQ(points.back().index, to);

    // Block by block, counted from the first sample ever taken.
    const auto blockOf = [&](std::size_t index) {
      return (static_cast<std::size_t>(model.removedBefore()) + index) / c.blockSize;
    };
    std::size_t next = 0;  // into points
    std::size_t blocks = 0;
    for (std::size_t begin = from; begin <= to; ++blocks) {
      std::size_t end = begin;
      while (end < to && blockOf(end + 1) == blockOf(begin)) ++end;
      float lowest = std::numeric_limits<float>::infinity();
      float highest = -lowest;
      bool gap = false;
      for (std::size_t i = begin; i <= end; ++i) {
        if (std::isnan(values[i])) {
          gap = true;
        } else {
          lowest = std::min(lowest, values[i]);
          highest = std::max(highest, values[i]);
        }
      }
      std::vector<DrawnPoint> block;
      for (; next < points.size() && points[next].index <= end; ++next) block.push_back(points[next]);
      ASSERT_FALSE(block.empty()) << "block at " << begin;
      ASSERT_LE(block.size(), 5U);
      EXPECT_EQ(block.front().index, begin);
      EXPECT_EQ(block.back().index, end);
      float drawnLowest = std::numeric_limits<float>::infinity();
      float drawnHighest = -drawnLowest;
      bool drawnGap = false;
      for (std::size_t k = 0; k < block.size(); ++k) {
        if (k > 0) {
          EXPECT_LT(block[k - 1].index, block[k].index);
        }
        const float value = block[k].value;
        EXPECT_TRUE(value == values[block[k].index] || (std::isnan(value) && std::isnan(values[block[k].index])));
        if (std::isnan(value)) {
          drawnGap = true;
        } else {
          drawnLowest = std::min(drawnLowest, value);
          drawnHighest = std::max(drawnHighest, value);
        }
      }
      EXPECT_EQ(drawnLowest, lowest) << "block at " << begin;
      EXPECT_EQ(drawnHighest, highest) << "block at " << begin;
      EXPECT_EQ(drawnGap, gap) << "block at " << begin;
      begin = end + 1;
    }
    EXPECT_EQ(next, points.size());
    if (c.blockSize == 1) {
      EXPECT_EQ(points.size(), to - from + 1);  // every sample, as it is
    } else {
      EXPECT_LE(points.size(), 5 * blocks);
    }
  }
}

TEST(ChartDecimation, AutomaticLimitsReadFromTheBlocksAreThoseOfAllTheSamples) {
  for (const DecimationCase& c : decimationCases()) {
    SCOPED_TRACE(c.name);
    ChartModel decimated(oneSeries());
    feed(decimated, c, true);
    ChartModel whole(oneSeries());
    feed(whole, c, false);
    std::vector<DrawnPoint> ignored;
    decimated.decimatedPoints(0, c.blockSize, ignored);
    const ValueRange expected = whole.shownRange(0);
    const ValueRange range = decimated.shownRange(0);
    EXPECT_EQ(range.lower, expected.lower);
    EXPECT_EQ(range.upper, expected.upper);
  }
}

TEST(ChartDecimation, SamplesPerColumnAreTheWindowOverTheColumnsRoundedUp) {
  ChartModel model(oneSeries());
  for (int i = 0; i < 100; ++i) model.appendSample(i, std::vector<float>{1.0F});
  model.setViewSize(50400.0);
  EXPECT_EQ(model.samplesPerColumn(800), 63U);
  EXPECT_EQ(model.samplesPerColumn(801), 63U);
  model.setViewSize(1200.0);
  EXPECT_EQ(model.samplesPerColumn(800), 2U);
  model.setViewSize(300.0);
  EXPECT_EQ(model.samplesPerColumn(800), 1U);  // fewer samples than columns: each drawn as it is
  EXPECT_EQ(model.samplesPerColumn(0), 300U);
}

}  // namespace
}  // namespace vkc
