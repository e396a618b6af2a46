// Exploring the fast chart: a time range chosen with the mouse becomes the chart's window
// (whole points, kept on the data, stepped back out one zoom at a time), the scroll bar moves
// a zoomed window, and a click puts the cursor on the nearest point with its time and values.
// The gestures are sent to a real plot; what they do is read back from the chart model.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QScrollBar>

#include <qcustomplot.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "monitor/monitor_chart.h"
#include "recorder/fast_chart.h"
#include "ui/chart_navigation.h"
#include "ui/chart_view.h"

namespace vkc {
namespace {

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

std::int64_t localMs(int minute, int second, int ms) {
  return QDateTime(QDate(2026, 3, 5), QTime(14, minute, second, ms)).toMSecsSinceEpoch();
}

// 100 points of a 90-per-second recording; point i holds i in series 0 and -i in series 2,
// and point 40 has no value in series 0.
void fill(ChartModel& model, int count = 100) {
  for (int i = 0; i < count; ++i) {
    std::vector<float> values(6, static_cast<float>(i) + 0.5F);
    values[0] = i == 40 ? kEmpty : static_cast<float>(i);
    values[2] = -static_cast<float>(i);
    model.appendSample(localMs(7, 9, 0) + i * 1000 / 90, values);
  }
}

TEST(ChartNavigationTest, ARangeBecomesTheWindowOfTheWholePointsInsideIt) {
  const struct {
    double from, to;
    bool zooms;
    double start, size;  // the window: positions start .. start + size
  } cases[] = {
      {10.4, 30.6, true, 11.0, 19.0},   // partial points at both ends are left out
      {30.6, 10.4, true, 11.0, 19.0},   // dragged right to left
      {-20.0, 5.0, true, 1.0, 4.0},     // started left of the first point
      {95.2, 500.0, true, 96.0, 4.0},   // ended right of the last point
      {50.0, 51.0, true, 50.0, 1.0},    // two points are a range
      {50.1, 50.9, false, 0.0, 0.0},    // no point: a click
      {50.0, 50.9, false, 0.0, 0.0},    // one point: a click
      {120.0, 180.0, false, 0.0, 0.0},  // beyond the data
  };
  for (const auto& c : cases) {
    ChartModel model(fastChartDescription());
    fill(model);
    ChartNavigation navigation(model);
    EXPECT_EQ(navigation.zoomTo(c.from, c.to), c.zooms) << c.from << " .. " << c.to;
    EXPECT_EQ(navigation.zoomed(), c.zooms);
    if (c.zooms) {
      EXPECT_EQ(model.viewStart(), c.start) << c.from << " .. " << c.to;
      EXPECT_EQ(model.viewSize(), c.size) << c.from << " .. " << c.to;
    } else {
      EXPECT_FALSE(model.viewSize().has_value());
    }
  }
}

TEST(ChartNavigationTest, ZoomsStepBackOutOneAtATimeAndScrollStaysOnTheData) {
  ChartModel model(fastChartDescription());
  fill(model);
  ChartNavigation navigation(model);
  EXPECT_EQ(navigation.scrollLimits(), std::make_pair(1, 1));
  navigation.scrollTo(30.0);  // unzoomed: the whole snapshot stays in view
  EXPECT_EQ(model.viewStart(), 0.0);

  ASSERT_TRUE(navigation.zoomTo(11.0, 70.0));
  ASSERT_TRUE(navigation.zoomTo(20.0, 40.0));
  EXPECT_EQ(navigation.scrollLimits(), std::make_pair(1, 80));
  navigation.scrollTo(500.0);
  EXPECT_EQ(model.viewStart(), 80.0);  // the window ends on the newest point
  navigation.scrollTo(-3.0);
  EXPECT_EQ(model.viewStart(), 1.0);

  ASSERT_TRUE(navigation.zoomOut());
  EXPECT_EQ(model.viewStart(), 11.0);
  EXPECT_EQ(model.viewSize(), 59.0);
  ASSERT_TRUE(navigation.zoomOut());
  EXPECT_FALSE(model.viewSize().has_value());
  EXPECT_FALSE(navigation.zoomed());
  EXPECT_FALSE(navigation.zoomOut());
}

TEST(ChartNavigationTest, TheCursorReadsTheNearestPoint) {
  ChartModel model(fastChartDescription());
  ChartNavigation navigation(model);
  navigation.placeCursor(3.0);  // nothing loaded yet
  EXPECT_FALSE(navigation.readout().has_value());
  fill(model);

  const struct {
    double position;
    std::size_t index;
  } cases[] = {{41.4, 40}, {41.6, 41}, {-5.0, 0}, {1e9, 99}, {1.0, 0}};
  for (const auto& c : cases) {
    navigation.placeCursor(c.position);
    const std::optional<CursorReadout> readout = navigation.readout();
    ASSERT_TRUE(readout.has_value()) << c.position;
    EXPECT_EQ(readout->index, c.index) << c.position;
    EXPECT_EQ(readout->position, ChartModel::positionOf(c.index));
    ASSERT_EQ(readout->values.size(), 6u);
    EXPECT_EQ(readout->values[2], -static_cast<float>(c.index)) << c.position;
  }
  navigation.placeCursor(41.0);
  const CursorReadout at40 = *navigation.readout();
  EXPECT_EQ(at40.time, QStringLiteral("14:07:09.444"));  // 40 samples at 90 per second, to the ms
  EXPECT_TRUE(std::isnan(at40.values[0]));

  // A new snapshot: the zoom and the cursor were on points that are gone.
  ASSERT_TRUE(navigation.zoomTo(10.0, 20.0));
  model.setViewSize(std::nullopt);
  model.clear();
  fill(model, 50);
  EXPECT_FALSE(navigation.zoomed());
  EXPECT_FALSE(navigation.readout().has_value());
}

void sendMouse(QCustomPlot& plot, QEvent::Type type, Qt::MouseButton button, QPointF at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, at, plot.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                    Qt::NoModifier);
  QApplication::sendEvent(&plot, &event);
}

// The gestures on a drawn plot.
struct ChartGestures : ::testing::Test {
  explicit ChartGestures(const ChartDescription& description = fastChartDescription()) : model(description) {
    plot.resize(900, 520);
    showChartModel(plot, model);
    fill(model);
    draw();
  }

  void draw() {
    QApplication::processEvents();
    plot.replot(QCustomPlot::rpImmediateRefresh);
  }
  void send(QEvent::Type type, Qt::MouseButton button, QPointF at) { sendMouse(plot, type, button, at); }
  void drag(double fromX, double toX, int area) {
    const double y = plot.axisRect(area)->center().y();
    send(QEvent::MouseButtonPress, Qt::LeftButton, {fromX, y});
    send(QEvent::MouseMove, Qt::LeftButton, {(fromX + toX) / 2, y});
    send(QEvent::MouseMove, Qt::LeftButton, {toX, y});
    send(QEvent::MouseButtonRelease, Qt::LeftButton, {toX, y});
    draw();
  }
  void click(double x, int area, Qt::MouseButton button = Qt::LeftButton) {
    const double y = plot.axisRect(area)->center().y();
    send(QEvent::MouseButtonPress, button, {x, y});
    send(QEvent::MouseButtonRelease, button, {x, y});
    draw();
  }
  double positionAt(double x) const { return plot.axisRect(1)->axis(QCPAxis::atBottom)->pixelToCoord(x); }
  double xOf(double position) const { return plot.axisRect(0)->axis(QCPAxis::atBottom)->coordToPixel(position); }
  std::vector<QString> shownTexts() const {
    std::vector<QString> texts;
    for (int i = 0; i < plot.itemCount(); ++i) {
      auto* text = qobject_cast<QCPItemText*>(plot.item(i));
      if (text && text->visible()) texts.push_back(text->text());
    }
    return texts;
  }

  ChartModel model;
  QCustomPlot plot;
};

TEST_F(ChartGestures, DraggingAcrossEitherAreaZoomsBothAndARightClickStepsOut) {
  QScrollBar* bar = plot.findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isEnabled());

  const double fromX = xOf(20.3);
  const double toX = xOf(60.7);
  const double first = std::ceil(positionAt(fromX));
  const double last = std::floor(positionAt(toX));
  drag(fromX, toX, 1);  // in the lower area
  EXPECT_EQ(model.viewStart(), first);
  EXPECT_EQ(model.viewStart() + *model.viewSize(), last);
  for (int area = 0; area < 2; ++area) {
    const QCPRange time = plot.axisRect(area)->axis(QCPAxis::atBottom)->range();
    EXPECT_EQ(time.lower, model.viewStart()) << area;
    EXPECT_EQ(time.upper, model.viewStart() + *model.viewSize()) << area;
  }

  // The scroll bar under the lower area moves the zoomed window along the snapshot.
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_EQ(bar->maximum(), 100 - static_cast<int>(*model.viewSize()));
  const double size = *model.viewSize();
  bar->setValue(bar->maximum());
  EXPECT_EQ(model.viewStart() + size, 100.0);
  EXPECT_EQ(model.viewSize(), size);
  draw();

  drag(xOf(model.viewStart() + 2.5), xOf(model.viewStart() + 12.5), 0);  // again, in the upper area
  EXPECT_EQ(model.viewSize(), 9.0);
  click(xOf(model.viewStart() + 5.0), 0, Qt::RightButton);
  EXPECT_EQ(model.viewSize(), size);
  click(xOf(model.viewStart() + 5.0), 1, Qt::RightButton);
  EXPECT_FALSE(model.viewSize().has_value());
  draw();
  EXPECT_FALSE(bar->isEnabled());
}

TEST_F(ChartGestures, AClickPlacesTheCursorWithTheTimeAndTheShownSeriesValues) {
  for (int series : {1, 3, 4, 5}) model.setSeriesEnabled(series, false);  // as the page starts
  EXPECT_TRUE(shownTexts().empty());
  click(xOf(31.2), 1);
  // Series 0 (CH1 temperature) and 2 (CH1 current) are shown at the start: 30 and -30.
  // Each value named by its series and with the unit of its axis; the time with its hour.
  EXPECT_EQ(shownTexts(), (std::vector<QString>{QStringLiteral("14:07:09.333"), QStringLiteral("CH1 Object Temp: 30 °C"),
                                                QStringLiteral("CH1 Current: -30 A")}));
  int lines = 0;
  for (int i = 0; i < plot.itemCount(); ++i) {
    if (const auto* line = qobject_cast<QCPItemStraightLine*>(plot.item(i))) {
      EXPECT_TRUE(line->visible());
      EXPECT_EQ(line->point1->coords().x(), 31.0);  // on the point, in both areas
      ++lines;
    }
  }
  EXPECT_EQ(lines, 2);

  model.setSeriesEnabled(4, true);  // CH1 control variable joins with its value
  model.setSeriesEnabled(0, false);
  draw();
  EXPECT_EQ(shownTexts(),
            (std::vector<QString>{QStringLiteral("14:07:09.333"), QStringLiteral("CH1 Current: -30 A"),
                                  QStringLiteral("CH1 Control Var: 30.5 %")}));

  // A short wobble while clicking is still a click; the cursor moves.
  const double y = plot.axisRect(0)->center().y();
  send(QEvent::MouseButtonPress, Qt::LeftButton, {xOf(71.0), y});
  send(QEvent::MouseMove, Qt::LeftButton, {xOf(71.0) + 2, y});
  send(QEvent::MouseButtonRelease, Qt::LeftButton, {xOf(71.0) + 2, y});
  draw();
  EXPECT_FALSE(model.viewSize().has_value());
  EXPECT_EQ(shownTexts()[1], QStringLiteral("CH1 Current: -70 A"));

  // A new snapshot takes the cursor away.
  model.clear();
  fill(model, 10);
  draw();
  EXPECT_TRUE(shownTexts().empty());
}

TEST_F(ChartGestures, TimeLabelsShowTheHourAndTheMilliseconds) {
  QCPAxis* time = plot.axisRect(1)->axis(QCPAxis::atBottom);
  EXPECT_EQ(time->label(), QStringLiteral("[hh:mm:ss.fff]"));
  const QVector<QString> labels = time->tickVectorLabels();
  ASSERT_GE(labels.size(), 2);
  // 100 points at 90 a second from 14:07:09.000: the start, then round tenths of a second.
  EXPECT_EQ(labels[0], QStringLiteral("14:07:09.000"));
  EXPECT_EQ(labels[1].left(9), QStringLiteral("14:07:09."));
  EXPECT_EQ(labels[1].size(), 12);
}

// The scroll bar stands under the lower area, whose left edge moves with the value titles'
// margins: also after a resize that broke a title into lines, within that one drawing.
TEST_F(ChartGestures, TheScrollBarStaysUnderTheLowerAreaWhenATitleIsRefitted) {
  plot.setMinimumHeight(0);
  plot.show();
  draw();
  QScrollBar* bar = plot.findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  QCPAxis* temperature = plot.axisRect(0)->axis(QCPAxis::atLeft);
  for (const int height : {200, 520}) {
    plot.resize(900, height);
    QApplication::processEvents();
    const QRect lower = plot.axisRect(1)->rect();
    EXPECT_EQ(temperature->label().contains(QLatin1Char('\n')), height == 200) << height;
    EXPECT_EQ(bar->geometry().left(), lower.left()) << height;
    EXPECT_EQ(bar->geometry().width(), lower.width()) << height;
  }
}

TEST(ChartGesturesLifetime, GesturesAfterTheModelIsGoneDoNothing) {
  QCustomPlot plot;
  plot.resize(900, 520);
  auto model = std::make_unique<ChartModel>(fastChartDescription());
  showChartModel(plot, *model);
  fill(*model);
  plot.replot(QCustomPlot::rpImmediateRefresh);
  const QPointF middle = plot.axisRect(0)->center();
  model.reset();
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    sendMouse(plot, QEvent::MouseButtonPress, button, middle);
    sendMouse(plot, QEvent::MouseMove, button, middle + QPointF(100, 0));
    sendMouse(plot, QEvent::MouseButtonRelease, button, middle + QPointF(100, 0));
  }
  plot.findChild<QScrollBar*>()->setValue(5);
  QApplication::processEvents();
  plot.replot(QCustomPlot::rpImmediateRefresh);
}

struct LiveChartGestures : ChartGestures {
  LiveChartGestures() : ChartGestures(monitorChartDescription()) {}
};

TEST_F(LiveChartGestures, TheMonitorChartKeepsItsOwnWindow) {
  EXPECT_EQ(plot.findChild<QScrollBar*>(), nullptr);
  drag(xOf(20.0), xOf(60.0), 0);
  click(xOf(30.0), 0);
  EXPECT_FALSE(model.viewSize().has_value());
  EXPECT_TRUE(shownTexts().empty());
  EXPECT_EQ(plot.plotLayout()->rowCount(), 2);
}

}  // namespace
}  // namespace vkc
