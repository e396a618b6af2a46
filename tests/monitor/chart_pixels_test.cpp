// The chart draws dense lines cheaply (column extremes from block summaries, a plain pen);
// what it draws must look as the full drawing of every sample with the series' own pen does,
// at every window and on any data, the worst noise included.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "monitor/monitor_chart.h"
#include "ui/chart_graph.h"
#include "ui/chart_view.h"
#include "ui/column_spans.h"
#include "tests/support/wide_line_pieces_graph.h"

namespace vkc {
namespace {

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();
constexpr int kSamples = 50400;

// Every sample handed to QCustomPlot unreduced, wide lines in the tool's pieces (one long
// wide line would take seconds here and draw the same pixels).
class FullDrawing : public test::WideLinePiecesGraph {
 public:
  FullDrawing(QCPAxis* key, QCPAxis* value) : WideLinePiecesGraph(key, value) { setAdaptiveSampling(false); }
};

enum class Data { SensorNoise, SlowSine, FullRangeNoise };

float valueOf(Data data, int series, int i, std::mt19937& rng) {
  std::uniform_real_distribution<double> share(0.0, 1.0);
  const bool temperature = series == 0;
  switch (data) {
    case Data::SensorNoise:
      return static_cast<float>((temperature ? 25.0 : 0.5) + 0.001 * std::floor(5.0 * share(rng)));
    case Data::SlowSine:
      return static_cast<float>((temperature ? 30.0 : 0.0) + (temperature ? 20.0 : 2.0) * std::sin(i * 2.0 * M_PI / 2400.0));
    case Data::FullRangeNoise:
      return static_cast<float>(temperature ? 100.0 * share(rng) : -5.0 + 10.0 * share(rng));
  }
  return kEmpty;
}

// Ink: a pixel at least `share` of the way from the white background to the lines' blue.
std::vector<char> inkOf(const QImage& image, double share) {
  const double most = 255.0 * (1.0 - share);
  std::vector<char> ink(static_cast<std::size_t>(image.width() * image.height()));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      ink[static_cast<std::size_t>(y * image.width() + x)] = pixel.red() <= most && pixel.blue() > 128;
    }
  }
  return ink;
}

// Ink of `a` with no ink of `b` within one pixel: what the eye would see added or missing.
int unmatched(const std::vector<char>& a, const std::vector<char>& b, int width, int height) {
  int count = 0;
  for (int y = 1; y + 1 < height; ++y) {
    for (int x = 1; x + 1 < width; ++x) {
      if (!a[static_cast<std::size_t>(y * width + x)]) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx) near = b[static_cast<std::size_t>((y + dy) * width + x + dx)] != 0;
      }
      count += near ? 0 : 1;
    }
  }
  return count;
}

// Shown: the wide temperature line of channel 1 (blue, 2 px) and its current (blue, 1 px).
TEST(ChartPixels, ADenseWindowLooksAsTheFullDrawingOfEverySample) {
  struct Case {
    Data data;
    int window;
  };
  const std::vector<Case> cases = {
      {Data::SensorNoise, 600},     {Data::SensorNoise, 1200},   {Data::SensorNoise, 50400},
      {Data::SlowSine, 600},        {Data::SlowSine, 1200},      {Data::SlowSine, 12000},
      {Data::SlowSine, 50400},      {Data::FullRangeNoise, 600}, {Data::FullRangeNoise, 1200},
      {Data::FullRangeNoise, 12000}, {Data::FullRangeNoise, 50400},
  };
  const std::int64_t start = QDateTime(QDate(2026, 3, 5), QTime(7, 0)).toMSecsSinceEpoch();
  for (const Case& c : cases) {
    const std::string name = "data " + std::to_string(static_cast<int>(c.data)) + ", window " + std::to_string(c.window);
    ChartModel model(monitorChartDescription());
    std::mt19937 rng(5);
    for (int i = 0; i < kSamples; ++i) {
      std::vector<float> values(MonitorChart::kSeriesCount, kEmpty);
      // A gap of a few minutes in the middle of the newest ten minutes: it must stay a gap.
      const bool gap = i >= kSamples - 500 && i < kSamples - 420;
      if (!gap) {
        values[0] = valueOf(c.data, 0, i, rng);
        values[2] = valueOf(c.data, 2, i, rng);
      }
      model.appendSample(start + static_cast<std::int64_t>(i) * 500, values);
    }
    for (int series = 0; series < model.seriesCount(); ++series) model.setSeriesEnabled(series, series == 0 || series == 2);
    model.setViewSize(static_cast<double>(c.window));
    model.setViewStart(static_cast<double>(kSamples - c.window));

    QCustomPlot plot;
    plot.resize(900, 520);
    showChartModel(plot, model);
    plot.show();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const QImage chart = plot.toPixmap().toImage();

    // The same plot, its lines replaced by the full drawing of every sample in the window.
    for (int g = 0; g < plot.graphCount(); ++g) plot.graph(g)->setVisible(false);
    const auto first = static_cast<std::size_t>(std::max(0, kSamples - c.window - 1));
    for (int series : {0, 2}) {
      QCPGraph* shown = plot.graph(series);
      auto* full = new FullDrawing(shown->keyAxis(), shown->valueAxis());
      full->setPen(shown->pen());
      full->setAntialiased(true);
      QVector<QCPGraphData> points;
      for (std::size_t i = first; i < static_cast<std::size_t>(kSamples); ++i) {
        points.append({ChartModel::positionOf(i), static_cast<double>(model.values(series)[i])});
      }
      full->data()->set(points, true);
    }
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const QImage reference = plot.toPixmap().toImage();
    ASSERT_EQ(chart.size(), reference.size()) << name;

    // Half covered pixels are what the eye takes for the line; a smoothed one-pixel line is
    // mostly pixels a quarter covered, which are seen too.
    const std::vector<char> drawn = inkOf(chart, 0.5);
    const std::vector<char> full = inkOf(reference, 0.5);
    const std::vector<char> faintlyDrawn = inkOf(chart, 0.2);
    const std::vector<char> faintlyFull = inkOf(reference, 0.2);
    const int inkInFull = static_cast<int>(std::count(full.begin(), full.end(), 1));
    EXPECT_GT(inkInFull, 1500) << name;
    const int inkDrawn = static_cast<int>(std::count(drawn.begin(), drawn.end(), 1));
    // As heavy as the full drawing: a wide line is not drawn thin, nor a thin one wide.
    const double weight = static_cast<double>(inkDrawn) / static_cast<double>(inkInFull);
    EXPECT_GT(weight, 0.75) << name;
    EXPECT_LT(weight, 1.33) << name;
    // Nothing the full drawing shows is missing and nothing is added, but for a few pixels of
    // smoothing at the edges.
    const int allowed = inkInFull / 100 + 10;
    EXPECT_LT(unmatched(full, faintlyDrawn, chart.width(), chart.height()), allowed) << name;
    EXPECT_LT(unmatched(drawn, faintlyFull, chart.width(), chart.height()), allowed) << name;
  }
}

// Which lines are drawn as column extremes: those with more points than columns, or that
// climb many pixels in each column; a smooth line of fewer points than columns keeps its
// smoothed strokes, and gaps neither count as points nor as climbs.
TEST(ColumnSpansChoice, OnlyLinesDenserThanThePixelsAreDrawnAsColumns) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto line = [](int points, double step, double climb) {
    QVector<QPointF> lines;
    for (int i = 0; i < points; ++i) lines.append({i * step, 100.0 + (i % 2 ? climb : 0.0)});
    return lines;
  };
  struct Case {
    const char* what;
    QVector<QPointF> lines;
    bool dense;
  };
  QVector<QPointF> gappy = line(400, 2.0, 0.5);
  for (int i = 1; i < gappy.size(); i += 2) gappy[i] = {nan, nan};  // a climb only across gaps
  const std::vector<Case> cases = {
      {"a flat line of a point every other column", line(400, 2.0, 0.0), false},
      {"a gentle line of a point every 1.3 columns", line(600, 1.3, 1.0), false},
      {"more points than columns", line(1200, 0.65, 0.0), true},
      {"fewer points than columns, a full-height zigzag", line(600, 1.3, 300.0), true},
      {"alternate points empty: fewer than the columns", gappy, false},
      {"a single point", line(1, 1.0, 0.0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ColumnSpans::denseEnough(c.lines), c.dense) << c.what;
}

// The spans of each column reach the line's heights where it crosses the column's edges,
// widen by the pen, and leave a gap's columns empty.
TEST(ColumnSpansShape, SpansFollowTheLineInEachColumnAndKeepGaps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // From (10, 100) to (14, 140): ten pixels down a column; then a gap; then a flat run.
  const QVector<QPointF> lines = {{10.0, 100.0}, {14.0, 140.0}, {nan, nan}, {20.0, 50.0}, {23.0, 50.0}};
  ColumnSpans spans;
  spans.collect(lines, 0, 30);
  const QVector<QRect> onePixel = spans.rectangles(1.0);
  ASSERT_EQ(onePixel.size(), 6);
  // Column 11 covers x 11..12: heights 110 to 120, the pen's thickness across the slope.
  EXPECT_EQ(onePixel[1], QRect(11, 110, 1, 10));
  // The flat run is one rectangle; no column between 14 and 20 holds ink.
  EXPECT_EQ(onePixel.back(), QRect(20, 50, 4, 1));
  for (const QRect& rect : onePixel) EXPECT_TRUE(rect.right() <= 14 || rect.left() >= 20) << rect.x();
  const QVector<QRect> twoPixels = spans.rectangles(2.0);
  // Two pixels high along the flat run, reaching a pixel past its ends; ten pixels down the
  // slope with its pen, 2 * sqrt(101), wider than one pixel's 10.05.
  EXPECT_EQ(twoPixels.back(), QRect(19, 49, 5, 2));
  ASSERT_EQ(twoPixels[2].left(), 11);
  EXPECT_EQ(twoPixels[2].height(), 20);

  // A segment beyond the kept columns adds nothing.
  spans.collect({{-500.0, 0.0}, {-400.0, 900.0}}, 0, 30);
  EXPECT_TRUE(spans.rectangles(2.0).isEmpty());
}

// Target temperatures are drawn dashed: a dense flat target drawn as column spans keeps its
// dashes (Qt's dash line: 4 pen widths on, 2 off), counted from the first column.
TEST(ColumnSpansShape, ADashedPenKeepsItsRhythmAcrossTheColumns) {
  const QVector<qreal> dash = QPen(Qt::DashLine).dashPattern();
  const QVector<QRect> dashed = dashedColumns({QRect(0, 50, 30, 2)}, 0, dash, 2.0);
  const QVector<QRect> expected = {QRect(0, 50, 8, 2), QRect(12, 50, 8, 2), QRect(24, 50, 6, 2)};
  EXPECT_EQ(dashed, expected);
  // A rectangle that starts mid-rhythm is cut where the rhythm says, not where it starts.
  EXPECT_EQ(dashedColumns({QRect(5, 10, 6, 3)}, 0, dash, 1.0), (QVector<QRect>{QRect(6, 10, 4, 3)}));
  EXPECT_EQ(dashedColumns({QRect(5, 10, 6, 3)}, 0, {}, 1.0), (QVector<QRect>{QRect(5, 10, 6, 3)})) << "a solid pen";
}

}  // namespace
}  // namespace vkc
