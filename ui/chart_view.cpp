#include "ui/chart_view.h"

#include <QPointer>

#include <qcustomplot.h>

#include <algorithm>
#include <vector>

#include "monitor/chart_model.h"

namespace vkc {
namespace {

// Room a time label needs on the axis.
constexpr int kPixelsPerTimeLabel = 90;
// Above this many points a pixel the lines are drawn without antialiasing: they are then a
// band of vertical strokes where smoothing shows nothing, and it would cost three times the
// drawing time (a seven-hour window at 50,400 points).
constexpr double kSmoothPointsPerPixel = 2.0;
// Text sizes of the chart: the page leaves the chart little height for two areas, each with
// its own time axis. A value axis title longer than its axis shrinks down to the smallest.
constexpr double kTextPoints = 8.0;
constexpr double kSmallestTitlePoints = 6.0;

// Time labels from the model: ticks at its round local times, labelled with its format.
class ModelTimeTicker : public QCPAxisTicker {
 public:
  explicit ModelTimeTicker(ChartModel& model) : model_(&model) {}

  void generate(const QCPRange&, const QLocale&, QChar, int, QVector<double>& ticks, QVector<double>* subTicks,
                QVector<QString>* tickLabels) override {
    ticks.clear();
    if (subTicks) subTicks->clear();
    if (tickLabels) tickLabels->clear();
    if (!model_) return;
    const double offset = static_cast<double>(model_->removedBefore());
    for (const TimeTick& tick : model_->timeTicks(tickCount())) {
      ticks.append(offset + tick.position);
      if (tickLabels) tickLabels->append(tick.label);
    }
  }

 private:
  QPointer<ChartModel> model_;
};

class ChartView : public QObject {
 public:
  ChartView(QCustomPlot& plot, ChartModel& model) : QObject(&plot), plot_(plot), model_(&model) {
    build();
    reload();
    connect(&model, &QObject::destroyed, this, &QObject::deleteLater);
    connect(&model, &ChartModel::samplesAppended, this, [this](std::size_t count) { append(count); });
    connect(&model, &ChartModel::oldestRemoved, this, [this] { removeOldest(); });
    connect(&model, &ChartModel::cleared, this, [this] { reload(); });
    connect(&model, &ChartModel::seriesEnabledChanged, this, [this](int series) {
      graphs_[static_cast<std::size_t>(series)]->setVisible(model_->seriesEnabled(series));
      schedule();
    });
    for (auto signal : {&ChartModel::viewChanged, &ChartModel::rescaleRequested}) {
      connect(&model, signal, this, [this] { schedule(); });
    }
    connect(&model, &ChartModel::axisLimitsChanged, this, [this] { schedule(); });
    // Ranges are worked out once per drawing, whatever changed since the last one.
    connect(&plot, &QCustomPlot::beforeReplot, this, [this] { applyRanges(); });
    schedule();
  }

 private:
  void build() {
    const ChartDescription& description = model_->description();
    int areaCount = 0;
    for (const ChartAxisSpec& axis : description.axes) areaCount = std::max(areaCount, axis.area + 1);

    QFont text = plot_.font();
    text.setPointSizeF(kTextPoints);
    plot_.plotLayout()->clear();
    auto* margins = new QCPMarginGroup(&plot_);
    for (int area = 0; area < areaCount; ++area) {
      auto* rect = new QCPAxisRect(&plot_);
      plot_.plotLayout()->addElement(area, 0, rect);
      rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
      for (QCPAxis* axis : rect->axes()) {
        axis->setLabelFont(text);
        axis->setTickLabelFont(text);
        axis->setLabelPadding(2);
        axis->setTickLabelPadding(3);
      }
      QCPAxis* time = rect->axis(QCPAxis::atBottom);
      time->setLabel(description.timeTitle);
      auto ticker = QSharedPointer<ModelTimeTicker>::create(*model_);
      time->setTicker(ticker);
      tickers_.push_back(ticker);
      areas_.push_back(rect);
    }
    for (const ChartAxisSpec& spec : description.axes) {
      QCPAxisRect* rect = areas_[static_cast<std::size_t>(spec.area)];
      QCPAxis* axis = rect->axis(spec.side == AxisSide::Primary ? QCPAxis::atLeft : QCPAxis::atRight);
      axis->setVisible(true);
      axis->setLabel(spec.title);
      axis->grid()->setVisible(spec.majorGrid);
      valueAxes_.push_back(axis);
    }
    for (int series = 0; series < model_->seriesCount(); ++series) {
      const ChartSeriesSpec& spec = description.series[static_cast<std::size_t>(series)];
      QCPAxis* valueAxis = valueAxes_[static_cast<std::size_t>(spec.axis)];
      QCPGraph* graph = plot_.addGraph(valueAxis->axisRect()->axis(QCPAxis::atBottom), valueAxis);
      graph->setName(spec.name);
      graph->setPen(QPen(spec.color, spec.lineWidth));
      graph->setLineStyle(QCPGraph::lsLine);
      graph->setVisible(model_->seriesEnabled(series));
      graphs_.push_back(graph);
    }
  }

  double keyOf(std::size_t index) const {
    return static_cast<double>(model_->removedBefore()) + ChartModel::positionOf(index);
  }

  void reload() {
    const std::size_t count = model_->pointCount();
    for (std::size_t series = 0; series < graphs_.size(); ++series) {
      const std::vector<float>& values = model_->values(static_cast<int>(series));
      QVector<QCPGraphData> points;
      points.reserve(static_cast<qsizetype>(count));
      for (std::size_t i = 0; i < count; ++i) points.append({keyOf(i), static_cast<double>(values[i])});
      graphs_[series]->data()->set(points, true);
    }
    schedule();
  }

  void append(std::size_t count) {
    const std::size_t total = model_->pointCount();
    for (std::size_t i = total - std::min(count, total); i < total; ++i) {
      for (std::size_t series = 0; series < graphs_.size(); ++series) {
        graphs_[series]->addData(keyOf(i), static_cast<double>(model_->values(static_cast<int>(series))[i]));
      }
    }
    schedule();
  }

  void removeOldest() {
    for (QCPGraph* graph : graphs_) graph->data()->removeBefore(keyOf(0));
    schedule();
  }

  void applyRanges() {
    if (!model_) return;
    const ValueRange view = model_->viewRange();
    const double offset = static_cast<double>(model_->removedBefore());
    // The areas are laid out during the drawing; before the first one only the plot has a size.
    const int width = std::max(1, areas_.front()->width() > 0 ? areas_.front()->width() : plot_.width());
    for (std::size_t area = 0; area < areas_.size(); ++area) {
      areas_[area]->axis(QCPAxis::atBottom)->setRange(offset + view.lower, offset + view.upper);
      tickers_[area]->setTickCount(std::max(1, width / kPixelsPerTimeLabel));
    }
    const double shownPoints = std::min(view.upper - view.lower, static_cast<double>(model_->pointCount()));
    const bool smooth = shownPoints <= kSmoothPointsPerPixel * width;
    for (QCPGraph* graph : graphs_) graph->setAntialiased(smooth);
    for (std::size_t axis = 0; axis < valueAxes_.size(); ++axis) {
      const ValueRange range = model_->shownRange(static_cast<int>(axis));
      valueAxes_[axis]->setRange(range.lower, range.upper);
      fitTitle(*valueAxes_[axis]);
    }
  }

  // A vertical title as long as its axis at most (the area's height of the last drawing).
  static void fitTitle(QCPAxis& axis) {
    const int length = axis.axisRect()->height();
    if (length <= 0 || axis.label().isEmpty()) return;
    QFont font = axis.labelFont();
    font.setPointSizeF(kTextPoints);
    const int needed = QFontMetrics(font).horizontalAdvance(axis.label());
    if (needed > length) font.setPointSizeF(std::max(kSmallestTitlePoints, kTextPoints * length / needed));
    if (font != axis.labelFont()) axis.setLabelFont(font);
  }

  void schedule() { plot_.replot(QCustomPlot::rpQueuedReplot); }

  QCustomPlot& plot_;
  QPointer<ChartModel> model_;
  std::vector<QCPAxisRect*> areas_;
  std::vector<QSharedPointer<ModelTimeTicker>> tickers_;
  std::vector<QCPAxis*> valueAxes_;
  std::vector<QCPGraph*> graphs_;
};

}  // namespace

void showChartModel(QCustomPlot& plot, ChartModel& model) { new ChartView(plot, model); }

void bindChart(QCustomPlot& plot, Control& control) {
  if (ChartModel* model = chartModelOf(control)) showChartModel(plot, *model);
}

}  // namespace vkc
