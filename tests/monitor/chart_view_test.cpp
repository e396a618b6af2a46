// The chart view draws what the model holds: two stacked areas with one time window, the
// axes and series as described, empty points as gaps, and it follows the model's changes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QTabWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "monitor/monitor_chart.h"
#include "ui/chart_graph.h"
#include "ui/chart_view.h"
#include "controls/window_layout.h"

namespace vkc {
namespace {

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

std::int64_t localMs(int hour, int minute, int second, int ms) {
  return QDateTime(QDate(2026, 3, 5), QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
}

struct ChartViewTest : ::testing::Test {
  ChartViewTest() {
    plot.resize(900, 500);
    showChartModel(plot, model);
  }

  void draw() { plot.replot(QCustomPlot::rpImmediateRefresh); }

  ChartModel model{monitorChartDescription()};
  QCustomPlot plot;
};

TEST_F(ChartViewTest, TwoAreasWithTheDescribedAxesAndSeries) {
  ASSERT_EQ(plot.axisRectCount(), 2);
  ASSERT_EQ(plot.graphCount(), 8);
  QCPAxisRect* upper = plot.axisRect(0);
  QCPAxisRect* lower = plot.axisRect(1);
  EXPECT_EQ(upper->axis(QCPAxis::atLeft)->label(), QStringLiteral("Object Temperature [°C]"));
  EXPECT_FALSE(upper->axis(QCPAxis::atRight)->visible());
  EXPECT_EQ(lower->axis(QCPAxis::atLeft)->label(), QStringLiteral("Current [A]"));
  QCPAxis* percent = lower->axis(QCPAxis::atRight);
  EXPECT_TRUE(percent->visible());
  EXPECT_EQ(percent->label(), QStringLiteral("[%]"));
  EXPECT_FALSE(percent->grid()->visible());
  EXPECT_TRUE(lower->axis(QCPAxis::atLeft)->grid()->visible());
  for (QCPAxisRect* area : {upper, lower}) EXPECT_EQ(area->axis(QCPAxis::atBottom)->label(), "Time [hh:mm]");

  struct Expected {
    QCPAxis* valueAxis;
    QColor color;
    int width;
    Qt::PenStyle style;
  };
  // The targets (the last two) dashed: told apart from the measured temperatures without colour.
  const Expected expected[] = {
      {upper->axis(QCPAxis::atLeft), Qt::blue, 2, Qt::SolidLine}, {upper->axis(QCPAxis::atLeft), Qt::red, 2, Qt::SolidLine},
      {lower->axis(QCPAxis::atLeft), Qt::blue, 1, Qt::SolidLine}, {lower->axis(QCPAxis::atLeft), Qt::red, 1, Qt::SolidLine},
      {percent, QColor(255, 128, 0), 1, Qt::SolidLine},           {percent, QColor(0, 128, 0), 1, Qt::SolidLine},
      {upper->axis(QCPAxis::atLeft), Qt::blue, 1, Qt::DashLine},  {upper->axis(QCPAxis::atLeft), Qt::red, 1, Qt::DashLine},
  };
  for (int i = 0; i < 8; ++i) {
    QCPGraph* graph = plot.graph(i);
    EXPECT_EQ(graph->valueAxis(), expected[i].valueAxis) << i;
    EXPECT_EQ(graph->keyAxis()->axisRect(), expected[i].valueAxis->axisRect()) << i;
    EXPECT_EQ(graph->pen().color(), expected[i].color) << i;
    EXPECT_EQ(graph->pen().width(), expected[i].width) << i;
    EXPECT_EQ(graph->pen().style(), expected[i].style) << i;
    EXPECT_EQ(graph->lineStyle(), QCPGraph::lsLine) << i;
    EXPECT_EQ(graph->scatterStyle().shape(), QCPScatterStyle::ssNone) << i;
  }
}

TEST_F(ChartViewTest, BothTimeAxesShowTheModelsWindowWithTimeLabelsAndGapsStayGaps) {
  for (int i = 0; i < 400; ++i) {
    const float temperature = i % 50 == 7 ? kEmpty : 20.0F + 0.01F * static_cast<float>(i);
    model.appendSample(localMs(14, 7, 9, 300) + i * 500, std::vector<float>(8, temperature));
  }
  model.setViewSize(240.0);
  model.setViewStart(160.0);
  draw();
  for (int area = 0; area < 2; ++area) {
    QCPAxis* time = plot.axisRect(area)->axis(QCPAxis::atBottom);
    EXPECT_EQ(time->range().lower, 160.0);
    EXPECT_EQ(time->range().upper, 400.0);
    EXPECT_EQ(time->tickVectorLabels(), (QVector<QString>{"14:09", "14:10"})) << area;
  }
  const ValueRange temperatures = model.shownRange(0);
  EXPECT_EQ(plot.axisRect(0)->axis(QCPAxis::atLeft)->range().lower, temperatures.lower);
  EXPECT_EQ(plot.axisRect(0)->axis(QCPAxis::atLeft)->range().upper, temperatures.upper);
  const QCPGraphDataContainer::const_iterator gap = plot.graph(0)->data()->findBegin(ChartModel::positionOf(207), false);
  ASSERT_NE(gap, plot.graph(0)->data()->constEnd());
  EXPECT_TRUE(std::isnan(gap->value));
  EXPECT_EQ(std::next(gap)->value, static_cast<double>(20.0F + 2.08F));

  // A fixed range and a hidden series.
  model.setAxisMinimum(1, 0.0);
  model.setAxisMaximum(1, 10.0);
  model.setSeriesEnabled(3, false);
  draw();
  EXPECT_EQ(plot.axisRect(1)->axis(QCPAxis::atLeft)->range(), QCPRange(0.0, 10.0));
  EXPECT_FALSE(plot.graph(3)->visible());
  EXPECT_TRUE(plot.graph(2)->visible());
}

TEST_F(ChartViewTest, ACutDropsTheOldestPointsAndKeepsTheWindowOnTheNewest) {
  for (int i = 0; i < 100; ++i) model.appendSample(i * 500, std::vector<float>(8, static_cast<float>(i)));
  model.removeOldest(60);
  model.setViewSize(20.0);
  model.setViewStart(20.0);  // the newest 20 of the 40 points left
  draw();
  const QCPRange keys = plot.axisRect(0)->axis(QCPAxis::atBottom)->range();
  // The line reaches the left edge from the point before it.
  EXPECT_LT(plot.graph(0)->data()->constBegin()->key, keys.lower);
  const QCPGraphDataContainer::const_iterator last = plot.graph(0)->data()->findBegin(keys.upper, false);
  ASSERT_NE(last, plot.graph(0)->data()->constEnd());
  EXPECT_EQ(last->key, keys.upper);  // the newest point stands at the right edge
  EXPECT_EQ(last->value, 99.0);

  // A cleared model shows only what comes after.
  model.clear();
  model.appendSample(0, std::vector<float>(8, 5.0F));
  draw();
  ASSERT_EQ(plot.graph(0)->data()->size(), 1);
  EXPECT_EQ(plot.graph(0)->data()->at(0)->key, ChartModel::positionOf(0));
  EXPECT_EQ(plot.graph(0)->data()->at(0)->value, 5.0);
}

// A live window follows the newest samples for hours: the graphs hold the window's samples
// (and the one before it), not every sample the model holds, whether the chart is drawn or
// not; a window moved back to older samples shows them again.
TEST_F(ChartViewTest, TheGraphsHoldTheWindowNotEverySampleAndAWindowMovedBackShowsItsSamples) {
  constexpr int kWindow = 200;
  model.setViewSize(static_cast<double>(kWindow));
  for (const bool drawn : {false, true}) {
    for (int i = 0; i < 20 * kWindow; ++i) {
      const std::size_t n = model.pointCount();
      model.appendSample(static_cast<std::int64_t>(n) * 500, std::vector<float>(8, static_cast<float>(n)));
      if (model.pointCount() >= kWindow) model.setViewStart(static_cast<double>(model.pointCount() - kWindow));
      if (drawn && i % 97 == 0) draw();
    }
    for (int series = 0; series < 8; ++series) {
      EXPECT_LE(plot.graph(series)->data()->size(), kWindow + 3) << (drawn ? "drawn" : "not drawn") << ", " << series;
    }
  }
  model.setViewStart(100.0);
  draw();
  const QCPRange keys = plot.axisRect(0)->axis(QCPAxis::atBottom)->range();
  EXPECT_EQ(keys.lower, 100.0);
  const QCPGraphDataContainer::const_iterator first = plot.graph(0)->data()->findBegin(keys.lower, false);
  ASSERT_NE(first, plot.graph(0)->data()->constEnd());
  EXPECT_EQ(first->key, 100.0);
  EXPECT_EQ(first->value, 99.0);  // position 100 is sample 99
  EXPECT_LT(plot.graph(0)->data()->constBegin()->key, keys.lower);
}

TEST_F(ChartViewTest, TheControlVariableAxisIsShownOnlyWithAControlVariableSeries) {
  model.appendSample(localMs(14, 7, 9, 300), std::vector<float>(8, 1.0F));
  QCPAxis* percent = plot.axisRect(1)->axis(QCPAxis::atRight);
  const struct {
    bool controlVariable1, controlVariable2, shown;
  } cases[] = {{true, true, true}, {false, true, true}, {false, false, false}, {true, false, true}};
  for (const auto& c : cases) {
    model.setSeriesEnabled(4, c.controlVariable1);
    model.setSeriesEnabled(5, c.controlVariable2);
    draw();
    EXPECT_EQ(percent->visible(), c.shown) << c.controlVariable1 << c.controlVariable2;
  }
  // The primary axes stay, whatever is hidden.
  for (int series = 0; series < 8; ++series) model.setSeriesEnabled(series, false);
  draw();
  EXPECT_TRUE(plot.axisRect(0)->axis(QCPAxis::atLeft)->visible());
  EXPECT_TRUE(plot.axisRect(1)->axis(QCPAxis::atLeft)->visible());
}

TEST_F(ChartViewTest, AxisTitlesKeepTheWindowsFontAndBreakIntoLinesRatherThanBeCut) {
  const QFont window = plot.font();
  plot.show();  // a hidden plot would keep its old size until shown
  draw();
  QCPAxis* temperature = plot.axisRect(0)->axis(QCPAxis::atLeft);
  EXPECT_EQ(temperature->label(), QStringLiteral("Object Temperature [°C]"));
  // The plot cannot be made so low that a title, broken into lines, is longer than its area.
  plot.resize(900, 10);
  EXPECT_GE(plot.height(), plot.minimumHeight());
  plot.resize(900, plot.minimumHeight());
  draw();
  for (int area = 0; area < 2; ++area) {
    for (QCPAxis* axis : {plot.axisRect(area)->axis(QCPAxis::atLeft), plot.axisRect(area)->axis(QCPAxis::atRight)}) {
      if (!axis->visible()) continue;
      EXPECT_EQ(axis->labelFont().pointSizeF(), window.pointSizeF()) << axis->label().toStdString();
      EXPECT_EQ(axis->tickLabelFont().pointSizeF(), window.pointSizeF());
      const QStringList lines = axis->label().split(QLatin1Char('\n'));
      for (const QString& line : lines) {
        EXPECT_LE(QFontMetrics(axis->labelFont()).horizontalAdvance(line), plot.axisRect(area)->height())
            << line.toStdString();
      }
    }
  }

  // Made lower than that by force, a title takes two lines rather than a smaller font.
  plot.setMinimumHeight(0);
  plot.resize(900, 200);
  draw();  // fitted within this one drawing
  EXPECT_EQ(temperature->label(), QStringLiteral("Object Temperature\n[°C]"));
  EXPECT_EQ(temperature->labelFont().pointSizeF(), window.pointSizeF());
}

// A resize that makes a title break into lines (or join again) changes the margins the title
// needs: the one drawing of the resize lays the plot out again with the new title, so it looks
// as a second drawing at that size would, and a resize costs one drawing, not two.
TEST_F(ChartViewTest, AResizeThatRefitsATitleIsDrawnOnceAndAsASecondDrawingWould) {
  plot.setMinimumHeight(0);
  plot.show();
  draw();
  QApplication::processEvents();
  QCPAxis* temperature = plot.axisRect(0)->axis(QCPAxis::atLeft);
  int drawings = 0;
  QObject::connect(&plot, &QCustomPlot::afterReplot, [&drawings] { ++drawings; });
  const struct {
    int height;
    QString title;
  } cases[] = {{200, QStringLiteral("Object Temperature\n[°C]")}, {500, QStringLiteral("Object Temperature [°C]")}};
  for (const auto& c : cases) {
    drawings = 0;
    plot.resize(900, c.height);
    QApplication::processEvents();
    EXPECT_EQ(temperature->label(), c.title) << c.height;
    EXPECT_EQ(drawings, 1) << c.height;
    const QImage first = plot.grab().toImage();
    draw();
    EXPECT_TRUE(plot.grab().toImage() == first) << c.height;
  }
}

// The one drawing of a resize chooses for the new width: a window of 1,500 samples is
// smoothed where the areas have more than 750 columns and not where they have fewer, and the
// resize looks as a second drawing at that size would.
TEST_F(ChartViewTest, AResizeIsDrawnForItsNewWidthAtOnce) {
  for (int i = 0; i < 1500; ++i) {
    const std::vector<float> values(8, 20.0F + static_cast<float>(i % 7));
    model.appendSample(localMs(7, 0, 0, 0) + static_cast<std::int64_t>(i) * 500, values);
  }
  plot.show();
  const struct {
    int width;
    bool smooth;
  } cases[] = {{600, false}, {1400, true}, {700, false}};
  for (const auto& c : cases) {
    plot.resize(c.width, 500);
    QApplication::processEvents();
    EXPECT_EQ(plot.graph(0)->antialiased(), c.smooth) << c.width;
    const QImage first = plot.grab().toImage();
    draw();
    EXPECT_EQ(plot.graph(0)->antialiased(), c.smooth) << c.width;
    EXPECT_TRUE(plot.grab().toImage() == first) << c.width;
  }
}

// Seven hours in one window are handed to QCustomPlot as a few points a pixel column, and a
// spike of one sample among them is still drawn at its height; zoomed in to fewer samples
// than columns, the view holds every sample again.
TEST_F(ChartViewTest, ADenseWindowIsDrawnFromColumnSummariesAndStillShowsAOneSampleSpike) {
  constexpr int kSamples = 50400;
  constexpr int kSpikeAt = 31234;
  for (int i = 0; i < kSamples; ++i) {
    std::vector<float> values(8, kEmpty);
    values[0] = i == kSpikeAt ? 21.0F : 20.0F;
    model.appendSample(localMs(7, 0, 0, 0) + static_cast<std::int64_t>(i) * 500, values);
  }
  model.setViewSize(static_cast<double>(kSamples));
  model.setViewStart(0.0);
  plot.show();
  draw();
  QCPGraph* graph = plot.graph(0);
  QCPAxisRect* area = plot.axisRect(0);
  EXPECT_LE(graph->data()->size(), 15 * area->width());  // a few blocks a column, five points at most each
  double highest = 0.0;
  for (const QCPGraphData& point : *graph->data()) highest = std::max(highest, point.value);
  EXPECT_EQ(highest, 21.0);

  // The spike's pixels: the series' blue near the top of its line, in the spike's column.
  const QImage image = plot.toPixmap().toImage();
  const int x = static_cast<int>(std::lround(graph->keyAxis()->coordToPixel(ChartModel::positionOf(kSpikeAt))));
  const int top = static_cast<int>(std::lround(graph->valueAxis()->coordToPixel(21.0)));
  const int base = static_cast<int>(std::lround(graph->valueAxis()->coordToPixel(20.0)));
  ASSERT_GT(base - top, 20);  // the spike stands well above the steady line
  int blueAtSpike = 0;
  for (int column = x - 1; column <= x + 1; ++column) {
    for (int row = top - 2; row <= top + 2; ++row) {
      const QColor pixel = image.pixelColor(column, row);
      if (pixel.blue() > 200 && pixel.red() < 100 && pixel.green() < 100) ++blueAtSpike;
    }
  }
  EXPECT_GT(blueAtSpike, 0);

  model.setViewSize(600.0);
  model.setViewStart(static_cast<double>(kSpikeAt - 300));
  draw();
  // Drawn whole, from the sample before the window on; none of the older ones.
  const double lower = graph->keyAxis()->range().lower;
  EXPECT_LT(graph->data()->constBegin()->key, lower);
  EXPECT_GE(graph->data()->constBegin()->key, lower - 2.0);
  EXPECT_EQ(std::prev(graph->data()->constEnd())->key, ChartModel::positionOf(kSamples - 1));
  const QCPGraphDataContainer::const_iterator spike = graph->data()->findBegin(ChartModel::positionOf(kSpikeAt), false);
  ASSERT_NE(spike, graph->data()->constEnd());
  EXPECT_EQ(spike->value, 21.0);
  EXPECT_EQ(std::prev(spike)->value, 20.0);
}

// A line wider than a pixel is drawn in pieces for speed; its pixels are those of the line
// drawn in one go, smoothed or not, gaps included.
class PiecesGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

 protected:
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
    applyDefaultAntialiasingHint(painter);
    drawWideLineInPieces(*painter, lines);
  }
};

TEST(ChartGraphPieces, AWideLineDrawnInPiecesLooksLikeTheLineDrawnWhole) {
  std::vector<QCPGraphData> points;
  for (int i = 0; i < 1500; ++i) {
    const double value = i % 400 > 390 ? std::nan("") : std::sin(i * 0.05) + 0.3 * std::sin(i * 1.7);
    points.push_back({static_cast<double>(i), value});
  }
  const auto render = [&](bool pieces, bool smooth) {
    QCustomPlot plot;
    plot.resize(900, 500);
    QCPAxis* key = plot.xAxis;
    QCPAxis* value = plot.yAxis;
    QCPGraph* graph = pieces ? new PiecesGraph(key, value) : new QCPGraph(key, value);
    graph->setPen(QPen(Qt::blue, 2));
    graph->setAntialiased(smooth);
    graph->data()->set(QVector<QCPGraphData>(points.begin(), points.end()), true);
    key->setRange(0.0, 1500.0);
    value->setRange(-1.5, 1.5);
    return plot.toPixmap(900, 500).toImage();
  };
  for (bool smooth : {false, true}) {
    const QImage whole = render(false, smooth);
    const QImage pieces = render(true, smooth);
    int lineInWhole = 0;
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y) {
      for (int x = 0; x < whole.width(); ++x) {
        const QColor a = whole.pixelColor(x, y);
        const QColor b = pieces.pixelColor(x, y);
        if (a.red() < 128) ++lineInWhole;
        if (std::abs(a.red() - b.red()) > 64 || std::abs(a.green() - b.green()) > 64) ++differing;
      }
    }
    EXPECT_GT(lineInWhole, 5000) << smooth;
    EXPECT_LT(differing, lineInWhole / 500) << smooth;  // a few edge pixels where pieces meet
  }
}

// Distance of `p` from the segment from `a` to `b`.
double distanceFromSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double length2 = QPointF::dotProduct(ab, ab);
  const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
  const QPointF nearest = a + t * ab;
  return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

TEST(ChartGraphStraightRuns, PointsLeftOutLieWithinAFifthOfAPixelOfWhatIsDrawnAndGapsStay) {
  const double gap = std::nan("");
  struct Case {
    const char* name;
    QVector<QPointF> lines;
    qsizetype keptAtMost;  // -1: no bound (only the distances are checked)
  };
  QVector<QPointF> straight, corner, slowSine, noise, withGap, backwards;
  for (int i = 0; i < 100; ++i) straight.append({i * 1.5, 40.0 + i * 0.25});
  for (int i = 0; i < 100; ++i) corner.append({i * 1.5, i < 50 ? 10.0 + i : 110.0 - i});
  for (int i = 0; i < 600; ++i) slowSine.append({i * 1.5, 250.0 + 200.0 * std::sin(i * 2.0 * M_PI / 600.0)});
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> jitter(-0.6, 0.6);
  for (int i = 0; i < 600; ++i) noise.append({i * 1.5, 100.0 + jitter(rng)});
  for (int i = 0; i < 30; ++i) withGap.append({i * 1.5, i == 10 || i == 12 ? gap : 20.0});
  backwards = {{0, 0}, {0, 100}, {0, 50}, {0, 150}};
  const std::vector<Case> cases = {
      {"a straight line is its two ends", straight, 2},
      {"a corner keeps its corner", corner, 3},
      {"a slow sine is drawn with far fewer points", slowSine, 150},
      {"noise of a pixel keeps its turns", noise, -1},
      {"a gap stays a gap, a lone point between gaps stays", withGap, 7},
      {"a line that turns back on itself keeps every turn", backwards, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QVector<QPointF> kept = withoutStraightRuns(c.lines);
    if (c.keptAtMost >= 0) EXPECT_LE(kept.size(), c.keptAtMost);
    // Every kept point is one of the line's, in order; each point left out lies within the
    // tolerance of the kept segment that passes it; gaps are kept exactly where they were.
    qsizetype k = 0;
    qsizetype previousKept = -1;
    for (qsizetype i = 0; i < c.lines.size(); ++i) {
      const QPointF& point = c.lines[i];
      const bool isGap = !std::isfinite(point.y());
      const bool isKept = k < kept.size() && (isGap ? !std::isfinite(kept[k].y()) : kept[k] == point);
      if (isGap) ASSERT_TRUE(isKept) << "gap at " << i;
      if (isKept) {
        previousKept = i;
        ++k;
        continue;
      }
      ASSERT_GE(previousKept, 0) << "the first point was left out";
      ASSERT_LT(k, kept.size()) << "the last point was left out";
      ASSERT_TRUE(std::isfinite(kept[k].y())) << "a point before a gap was left out at " << i;
      EXPECT_LE(distanceFromSegment(point, c.lines[previousKept], kept[k]), 0.2 + 1e-9) << "point " << i;
    }
    EXPECT_EQ(k, kept.size()) << "a kept point that is none of the line's";
  }
  EXPECT_EQ(withoutStraightRuns(backwards), backwards);
}

// A chart on a tab that is not selected draws nothing, however many samples come in; it draws
// once when its tab is selected.
TEST(ChartViewOnATab, AChartThatIsNotShownIsNotDrawn) {
  ChartModel model{monitorChartDescription()};
  QTabWidget tabs;
  tabs.resize(900, 600);
  tabs.addTab(new QWidget, QStringLiteral("Monitor"));
  auto* plot = new QCustomPlot;
  tabs.addTab(plot, QStringLiteral("Chart"));
  showChartModel(*plot, model);
  int drawings = 0;
  QObject::connect(plot, &QCustomPlot::afterReplot, [&drawings] { ++drawings; });
  tabs.show();
  QApplication::processEvents();
  ASSERT_FALSE(plot->isVisible());
  drawings = 0;
  model.setViewSize(10.0);
  for (int i = 0; i < 20; ++i) {
    model.appendSample(localMs(14, 7, 9, 300) + i * 500, std::vector<float>(8, 20.0F));
    model.setViewStart(static_cast<double>(i));
    QApplication::processEvents();
  }
  EXPECT_EQ(drawings, 0);

  tabs.setCurrentWidget(plot);
  QApplication::processEvents();
  EXPECT_GE(drawings, 1);
  ASSERT_FALSE(plot->graph(0)->data()->isEmpty());
  EXPECT_EQ(std::prev(plot->graph(0)->data()->constEnd())->key, ChartModel::positionOf(19));
  EXPECT_EQ(plot->axisRect(0)->axis(QCPAxis::atBottom)->range().lower, 19.0);

  tabs.setCurrentIndex(0);
  QApplication::processEvents();
  const int shown = drawings;
  model.appendSample(localMs(14, 7, 19, 300), std::vector<float>(8, 20.0F));
  QApplication::processEvents();
  EXPECT_EQ(drawings, shown);
}

TEST(ChartSwatches, EachSeriesCheckBoxWearsTheColourOfItsSeries) {
  const struct {
    const char* box;
    int series;
  } boxes[] = {{"checkBox_Chart_ObjTemp1", 0}, {"checkBox_Chart_ObjTemp2", 1}, {"checkBox_Chart_Current1", 2},
               {"checkBox_Chart_Current2", 3}, {"checkBox_Chart_CtrVar1", 4},  {"checkBox_Chart_CtrVar2", 5}};
  for (const auto& entry : boxes) {
    const LayoutNode* node = findLayoutNode(windowLayout(), QLatin1String(entry.box));
    ASSERT_NE(node, nullptr) << entry.box;
    EXPECT_EQ(QColor(node->attribute(QStringLiteral("swatch"))),
              monitorChartDescription().series[static_cast<std::size_t>(entry.series)].color)
        << entry.box;
  }
}

}  // namespace
}  // namespace vkc
