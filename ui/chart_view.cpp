#include "ui/chart_view.h"

#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "monitor/chart_model.h"
#include "params/number_text.h"
#include "ui/chart_graph.h"
#include "ui/chart_navigation.h"

namespace vkc {
namespace {

// Room between two time labels beside the label's own width.
constexpr int kTimeLabelGap = 24;
// Above this many points a pixel the lines are drawn without antialiasing: they are then a
// band of vertical strokes where smoothing shows nothing, and it would cost three times the
// drawing time (a seven-hour window at 50,400 points).
constexpr double kSmoothPointsPerPixel = 2.0;
// A dense line is handed to QCustomPlot as the model's summaries of blocks of samples (first,
// lowest, highest, last of each), a few blocks to a pixel column: QCustomPlot then draws
// nearly the same pixels as from every sample (blocks of a whole column, which never line up
// with the columns, changed a tenth of a noisy line's pixels; a third of a column, under one
// in a hundred), and a seven-hour window no longer makes it sort through hundreds of
// thousands of points on every drawing. Blocks of four samples or fewer would not be shorter
// than the samples themselves, which are then handed over as they are.
constexpr std::size_t kBlocksPerColumn = 3;
constexpr std::size_t kMostSamplesPerBlockDrawnWhole = 4;
// A press and release closer than this is a click (the cursor), farther a range (a zoom).
constexpr int kDragPixels = 4;
constexpr int kScrollBarHeight = 14;

// Time labels from the model: ticks at its round local times, labelled with its format. The
// view works them out once per drawing for all areas (the model reads every time stamp in
// the window for them) and hands them to each area's ticker.
class ModelTimeTicker : public QCPAxisTicker {
 public:
  void setTicks(const QVector<double>& positions, const QVector<QString>& labels) {
    positions_ = positions;
    labels_ = labels;
  }

  void generate(const QCPRange&, const QLocale&, QChar, int, QVector<double>& ticks, QVector<double>* subTicks,
                QVector<QString>* tickLabels) override {
    ticks = positions_;
    if (subTicks) subTicks->clear();
    if (tickLabels) *tickLabels = labels_;
  }

 private:
  QVector<double> positions_;
  QVector<QString> labels_;
};

// The gestures of a chart of snapshots on top of its view: dragging across the time axis of
// either area marks a band in both and zooms into it, a click places the cursor (a line in
// both areas, the time and the shown series' values beside it in their colours), a right
// click steps back out of the last zoom, and the scroll bar under the lower area moves a
// zoomed window. Every state is the navigation's; this only draws it.
class ChartExplorer : public QObject {
 public:
  ChartExplorer(QCustomPlot& plot, ChartModel& model, const std::vector<QCPAxisRect*>& areas)
      : QObject(&plot), plot_(plot), model_(model), navigation_(model, this), areas_(areas) {
    for (QCPAxisRect* area : areas_) {
      QCPAxis* time = area->axis(QCPAxis::atBottom);
      QCPAxis* value = area->axis(QCPAxis::atLeft);
      auto* band = new QCPItemRect(&plot);
      band->setClipAxisRect(area);
      for (QCPItemPosition* corner : {band->topLeft, band->bottomRight}) {
        corner->setAxes(time, value);
        corner->setAxisRect(area);
        corner->setTypeX(QCPItemPosition::ptPlotCoords);
        corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
      }
      band->setPen(QPen(QColor(0, 90, 200, 160)));
      band->setBrush(QColor(0, 120, 215, 50));
      band->setVisible(false);
      bands_.push_back(band);

      auto* line = new QCPItemStraightLine(&plot);
      line->setClipAxisRect(area);
      for (QCPItemPosition* end : {line->point1, line->point2}) {
        end->setAxes(time, value);
        end->setAxisRect(area);
        end->setTypeX(QCPItemPosition::ptPlotCoords);
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
      }
      line->setPen(QPen(QColor(40, 40, 40), 1, Qt::DashLine));
      line->setVisible(false);
      cursorLines_.push_back(line);
    }
    // The time first, in the upper area, then one value a series, each in its own area.
    readoutArea_.push_back(0);
    readoutSeries_.push_back(-1);
    for (int series = 0; series < model.seriesCount(); ++series) {
      const int axis = model.description().series[static_cast<std::size_t>(series)].axis;
      readoutArea_.push_back(model.description().axes[static_cast<std::size_t>(axis)].area);
      readoutSeries_.push_back(series);
    }
    for (std::size_t i = 0; i < readoutArea_.size(); ++i) {
      QCPAxisRect* area = areas_[static_cast<std::size_t>(readoutArea_[i])];
      auto* text = new QCPItemText(&plot);
      text->setClipAxisRect(area);
      text->position->setAxes(area->axis(QCPAxis::atBottom), area->axis(QCPAxis::atLeft));
      text->position->setAxisRect(area);
      text->setPadding(QMargins(3, 1, 3, 1));
      text->setBrush(QColor(255, 255, 255, 210));
      const int series = readoutSeries_[i];
      text->setColor(series < 0 ? QColor(20, 20, 20) : model.description().series[static_cast<std::size_t>(series)].color);
      text->setFont(plot.font());
      text->setVisible(false);
      readouts_.push_back(text);
    }

    scrollBar_ = new QScrollBar(Qt::Horizontal, &plot);
    scrollBar_->setObjectName(QStringLiteral("chartScrollBar"));
    auto* room = new QCPLayoutElement(&plot);
    room->setMinimumSize(0, kScrollBarHeight);
    room->setMaximumSize(QWIDGETSIZE_MAX, kScrollBarHeight);
    plot.plotLayout()->addElement(static_cast<int>(areas_.size()), 0, room);
    plot.plotLayout()->setRowStretchFactor(static_cast<int>(areas_.size()), 0.001);
    scrollRoom_ = room;
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int start) { navigation_.scrollTo(start); });
    connect(&plot, &QCustomPlot::afterLayout, this, [this] { placeScrollBar(); });

    // Without its model nothing may reach the navigation any more, not even a gesture already queued.
    connect(&model, &QObject::destroyed, this, [this] {
      QObject::disconnect(&plot_, nullptr, this, nullptr);
      QObject::disconnect(scrollBar_, nullptr, this, nullptr);
      deleteLater();
    });
    connect(&plot, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) { press(event); });
    connect(&plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) { move(event); });
    connect(&plot, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) { release(event); });
    for (auto signal : {&ChartNavigation::zoomChanged, &ChartNavigation::cursorChanged}) {
      connect(&navigation_, signal, this, [this] { plot_.replot(QCustomPlot::rpQueuedReplot); });
    }
  }

  // Called before every drawing, after the view set the ranges.
  void update() {
    syncScrollBar();
    showReadout();
  }

 private:
  double offset() const { return static_cast<double>(model_.removedBefore()); }
  QCPAxis* timeAxis() const { return areas_.front()->axis(QCPAxis::atBottom); }

  void press(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
      navigation_.zoomOut();
      return;
    }
    if (event->button() != Qt::LeftButton || !plot_.axisRectAt(event->position())) return;
    pressX_ = event->position().x();
    dragging_ = false;
  }

  void move(QMouseEvent* event) {
    if (!pressX_ || !(event->buttons() & Qt::LeftButton)) return;
    if (std::abs(event->position().x() - *pressX_) < kDragPixels) return;
    dragging_ = true;
    const double from = timeAxis()->pixelToCoord(*pressX_);
    const double to = timeAxis()->pixelToCoord(event->position().x());
    for (QCPItemRect* band : bands_) {
      band->topLeft->setCoords(from, 0.0);
      band->bottomRight->setCoords(to, 1.0);
      band->setVisible(true);
    }
    plot_.replot(QCustomPlot::rpQueuedReplot);
  }

  void release(QMouseEvent* event) {
    if (!pressX_ || event->button() != Qt::LeftButton) return;
    const double from = timeAxis()->pixelToCoord(*pressX_) - offset();
    const double to = timeAxis()->pixelToCoord(event->position().x()) - offset();
    const bool range = dragging_ && std::abs(event->position().x() - *pressX_) >= kDragPixels;
    pressX_.reset();
    dragging_ = false;
    for (QCPItemRect* band : bands_) band->setVisible(false);
    // A range too short to hold two points zooms nowhere; the cursor goes where it ended.
    if (!range || !navigation_.zoomTo(from, to)) navigation_.placeCursor(to);
    plot_.replot(QCustomPlot::rpQueuedReplot);
  }

  void syncScrollBar() {
    const QSignalBlocker quiet(scrollBar_);
    const auto [first, last] = navigation_.scrollLimits();
    scrollBar_->setRange(first, last);
    scrollBar_->setEnabled(last > first);
    if (const std::optional<double> size = model_.viewSize(); size && navigation_.zoomed()) {
      scrollBar_->setPageStep(std::max(1, static_cast<int>(*size)));
      scrollBar_->setValue(static_cast<int>(std::lround(model_.viewStart())));
    }
  }

  void placeScrollBar() {
    const QRect lower = areas_.back()->rect();
    const QRect room = scrollRoom_->outerRect();
    scrollBar_->setGeometry(lower.left(), room.top(), lower.width(), kScrollBarHeight);
  }

  // The cursor line in both areas and its values beside it, on the side with more room.
  void showReadout() {
    const std::optional<CursorReadout> readout = navigation_.readout();
    for (QCPItemStraightLine* line : cursorLines_) line->setVisible(readout.has_value());
    for (QCPItemText* text : readouts_) text->setVisible(false);
    if (!readout) return;
    const double key = offset() + readout->position;
    for (QCPItemStraightLine* line : cursorLines_) {
      line->point1->setCoords(key, 0.0);
      line->point2->setCoords(key, 1.0);
    }
    const QCPRange shown = timeAxis()->range();
    const bool leftOfLine = key > shown.center();
    const Qt::Alignment alignment = Qt::AlignTop | (leftOfLine ? Qt::AlignRight : Qt::AlignLeft);
    std::vector<QCPItemText*> previousInArea(areas_.size(), nullptr);
    for (std::size_t i = 0; i < readouts_.size(); ++i) {
      const int series = readoutSeries_[i];
      if (series >= 0 && !model_.seriesEnabled(series)) continue;
      QCPItemText* text = readouts_[i];
      text->setText(series < 0 ? readout->time : valueText(series, readout->values[static_cast<std::size_t>(series)]));
      text->setPositionAlignment(alignment);
      QCPItemText*& previous = previousInArea[static_cast<std::size_t>(readoutArea_[i])];
      if (previous) {
        text->position->setParentAnchor(leftOfLine ? previous->bottomRight : previous->bottomLeft);
        text->position->setCoords(0.0, 0.0);
      } else {
        text->position->setParentAnchor(nullptr);
        text->position->setTypeX(QCPItemPosition::ptPlotCoords);
        text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        text->position->setCoords(key, 0.0);
      }
      text->setVisible(true);
      previous = text;
    }
  }

  // A value named by its series and with the unit of its axis, so that a reader need not
  // match colours or look up which axis it is on.
  QString valueText(int series, float value) const {
    const ChartDescription& description = model_.description();
    const ChartSeriesSpec& spec = description.series[static_cast<std::size_t>(series)];
    const QString& unit = description.axes[static_cast<std::size_t>(spec.axis)].unit;
    const QString number = numbers_.generalFloat(value);
    const QString shown = unit.isEmpty() || std::isnan(value) ? number : number + QLatin1Char(' ') + unit;
    return spec.caption.isEmpty() ? shown : spec.caption + QStringLiteral(": ") + shown;
  }

  QCustomPlot& plot_;
  ChartModel& model_;
  ChartNavigation navigation_;
  std::vector<QCPAxisRect*> areas_;
  std::vector<QCPItemRect*> bands_;
  std::vector<QCPItemStraightLine*> cursorLines_;
  std::vector<QCPItemText*> readouts_;
  std::vector<int> readoutArea_;
  std::vector<int> readoutSeries_;  // -1: the time
  QScrollBar* scrollBar_ = nullptr;
  QCPLayoutElement* scrollRoom_ = nullptr;
  std::optional<double> pressX_;
  bool dragging_ = false;
  NumberText numbers_;
};

class ChartView : public QObject {
 public:
  ChartView(QCustomPlot& plot, ChartModel& model) : QObject(&plot), plot_(plot), model_(&model) {
    build();
    // A chart that is not on screen (its tab not selected, its window hidden) draws nothing;
    // it draws once when it comes back.
    plot.installEventFilter(this);
    // Titles are fitted to the areas' heights of this layout; one that had to change needs
    // other margins, so the layout is made again within the same drawing (a second drawing
    // would double the cost of every resize). Connected first: whatever else follows the
    // layout (the scroll bar's place) sees the final one.
    connect(&plot, &QCustomPlot::afterLayout, this, [this] {
      if (!fitTitles()) return;
      for (auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout}) {
        plot_.plotLayout()->update(phase);
      }
    });
    if (model.description().rangeZoom) explorer_ = new ChartExplorer(plot, model, areas_);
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

    // The window's font throughout: a chart's texts are read as the rest of the window.
    const QFont text = plot_.font();
    const QFontMetrics metrics(text);
    const QString widestTime =
        QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58, 888)).toString(description.timeFormat);
    pixelsPerTimeLabel_ = metrics.horizontalAdvance(widestTime) + kTimeLabelGap;
    plot_.plotLayout()->clear();
    // Everything is drawn into one image: a second buffered layer would double the clearing
    // and the compositing of a window-sized image on every drawing, for nothing drawn there.
    if (QCPLayer* overlay = plot_.layer(QStringLiteral("overlay"))) overlay->setMode(QCPLayer::lmLogical);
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
      auto ticker = QSharedPointer<ModelTimeTicker>::create();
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
    // Each area is at least as high as its longest value axis title needs once it is broken
    // into lines, with room for the time axis below: a title is never cut.
    int longestLine = 0;
    for (const ChartAxisSpec& spec : description.axes) {
      for (const QString& line : titleLines(spec.title)) longestLine = std::max(longestLine, metrics.horizontalAdvance(line));
    }
    const int areaHeight = longestLine + 3 * metrics.height() + 24;
    plot_.setMinimumHeight(std::max(plot_.minimumHeight(), areaCount * areaHeight));
    for (int series = 0; series < model_->seriesCount(); ++series) {
      const ChartSeriesSpec& spec = description.series[static_cast<std::size_t>(series)];
      QCPAxis* valueAxis = valueAxes_[static_cast<std::size_t>(spec.axis)];
      QCPGraph* graph = new ChartGraph(valueAxis->axisRect()->axis(QCPAxis::atBottom), valueAxis);
      graph->setName(spec.name);
      graph->setPen(QPen(spec.color, spec.lineWidth, spec.dashed ? Qt::DashLine : Qt::SolidLine));
      graph->setLineStyle(QCPGraph::lsLine);
      graph->setVisible(model_->seriesEnabled(series));
      graphs_.push_back(graph);
    }
  }

  double keyOf(std::size_t index) const {
    return static_cast<double>(model_->removedBefore()) + ChartModel::positionOf(index);
  }

  void reload() {
    loadAllSamples();
    schedule();
  }

  // Drawn whole, the graphs hold the samples from the one before the view window on: the older
  // ones would never be drawn, and a live chart's seven hours of them are megabytes.
  void loadAllSamples() {
    decimated_ = false;
    const std::size_t count = model_->pointCount();
    const std::size_t first = firstNeeded();
    for (std::size_t series = 0; series < graphs_.size(); ++series) {
      const std::vector<float>& values = model_->values(static_cast<int>(series));
      QVector<QCPGraphData> points;
      points.reserve(static_cast<qsizetype>(count - first));
      for (std::size_t i = first; i < count; ++i) points.append({keyOf(i), static_cast<double>(values[i])});
      graphs_[series]->data()->set(points, true);
    }
    heldFrom_ = model_->removedBefore() + static_cast<std::int64_t>(first);
  }

  // The index of the first sample a drawing of the view window needs: the one before the
  // first in view, so that the line reaches the window's left edge (the newest at most).
  std::size_t firstNeeded() const {
    const double before = std::floor(model_->viewRange().lower) - 2.0;
    const std::size_t count = model_->pointCount();
    return before <= 0.0 || count == 0 ? 0 : std::min(static_cast<std::size_t>(before), count - 1);
  }

  // The samples a window that moved on no longer needs go; a window that moved back to older
  // samples has them loaded again.
  void dropUnneeded() {
    const std::size_t first = firstNeeded();
    const std::int64_t from = model_->removedBefore() + static_cast<std::int64_t>(first);
    if (from < heldFrom_) {
      loadAllSamples();
    } else if (from > heldFrom_) {
      for (QCPGraph* graph : graphs_) graph->data()->removeBefore(keyOf(first));
      heldFrom_ = from;
    }
  }

  // The shown series as the model's summaries of blocks; the next drawing makes them anew.
  void loadDecimated(std::size_t blockSize) {
    decimated_ = true;
    for (std::size_t series = 0; series < graphs_.size(); ++series) {
      if (!model_->seriesEnabled(static_cast<int>(series))) continue;
      model_->decimatedPoints(static_cast<int>(series), blockSize, drawn_);
      QVector<QCPGraphData> points;
      points.reserve(static_cast<qsizetype>(drawn_.size()));
      for (const DrawnPoint& point : drawn_) points.append({keyOf(point.index), static_cast<double>(point.value)});
      graphs_[series]->data()->set(points, true);
    }
  }

  void append(std::size_t count) {
    if (decimated_) {
      schedule();
      return;
    }
    const std::size_t total = model_->pointCount();
    for (std::size_t i = total - std::min(count, total); i < total; ++i) {
      for (std::size_t series = 0; series < graphs_.size(); ++series) {
        graphs_[series]->addData(keyOf(i), static_cast<double>(model_->values(static_cast<int>(series))[i]));
      }
    }
    // Also while the chart is not on screen, where no drawing would trim them.
    dropUnneeded();
    schedule();
  }

  void removeOldest() {
    if (!decimated_) {
      for (QCPGraph* graph : graphs_) graph->data()->removeBefore(keyOf(0));
      heldFrom_ = std::max(heldFrom_, model_->removedBefore());
    }
    schedule();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Queued: while the show event is delivered the plot does not yet count as visible.
    if (watched == &plot_ && event->type() == QEvent::Show && stale_) plot_.replot(QCustomPlot::rpQueuedReplot);
    return QObject::eventFilter(watched, event);
  }

  void applyRanges() {
    if (!model_) return;
    stale_ = false;
    const ValueRange view = model_->viewRange();
    const double offset = static_cast<double>(model_->removedBefore());
    const int width = areaWidthOfThisDrawing();
    QVector<double> tickPositions;
    QVector<QString> tickLabels;
    for (const TimeTick& tick : model_->timeTicks(std::max(1, width / pixelsPerTimeLabel_))) {
      tickPositions.append(offset + tick.position);
      tickLabels.append(tick.label);
    }
    for (std::size_t area = 0; area < areas_.size(); ++area) {
      areas_[area]->axis(QCPAxis::atBottom)->setRange(offset + view.lower, offset + view.upper);
      tickers_[area]->setTicks(tickPositions, tickLabels);
    }
    const std::size_t blockSize = (model_->samplesPerColumn(width) + kBlocksPerColumn - 1) / kBlocksPerColumn;
    if (blockSize > kMostSamplesPerBlockDrawnWhole) loadDecimated(blockSize);
    else if (decimated_) loadAllSamples();
    else dropUnneeded();
    const double shownPoints = std::min(view.upper - view.lower, static_cast<double>(model_->pointCount()));
    const bool smooth = shownPoints <= kSmoothPointsPerPixel * width;
    for (QCPGraph* graph : graphs_) graph->setAntialiased(smooth);
    for (std::size_t axis = 0; axis < valueAxes_.size(); ++axis) {
      // A secondary axis without a shown series would only be a scale of nothing.
      const bool secondary = model_->description().axes[axis].side == AxisSide::Secondary;
      valueAxes_[axis]->setVisible(!secondary || model_->axisInUse(static_cast<int>(axis)));
      const ValueRange range = model_->shownRange(static_cast<int>(axis));
      valueAxes_[axis]->setRange(range.lower, range.upper);
    }
    if (explorer_) explorer_->update();
  }

  // The areas are laid out during the drawing, after this: before the first one only the plot
  // has a size, and after a resize the areas still have the width of the last layout. Their
  // margins of the last layout are taken off the plot's present width, so that a resize is
  // drawn with the summaries and the smoothing of its new width at once.
  int areaWidthOfThisDrawing() const {
    const QCPAxisRect& area = *areas_.front();
    if (area.width() <= 0) return std::max(1, plot_.width());
    const QMargins around = plot_.plotLayout()->margins();
    const int margins = around.left() + around.right() + area.outerRect().width() - area.width();
    return std::max(1, plot_.viewport().width() - margins);
  }

  // The words of a title, one line each where they do not fit on one.
  static QStringList titleLines(const QString& title) {
    const qsizetype lastSpace = title.lastIndexOf(QLatin1Char(' '));
    if (lastSpace <= 0) return {title};
    return {title.left(lastSpace), title.mid(lastSpace + 1)};
  }

  // A vertical title longer than its axis is broken into two lines, never made smaller than
  // the window's font. True when a title changed.
  bool fitTitles() {
    if (!model_) return false;
    bool changed = false;
    for (std::size_t axis = 0; axis < valueAxes_.size(); ++axis) {
      QCPAxis& valueAxis = *valueAxes_[axis];
      const QString& title = model_->description().axes[axis].title;
      const int length = valueAxis.axisRect()->height();
      if (length <= 0 || title.isEmpty()) continue;
      const bool fits = QFontMetrics(valueAxis.labelFont()).horizontalAdvance(title) <= length;
      const QString label = fits ? title : titleLines(title).join(QLatin1Char('\n'));
      if (label == valueAxis.label()) continue;
      valueAxis.setLabel(label);
      changed = true;
    }
    return changed;
  }

  void schedule() {
    if (!plot_.isVisible()) {
      stale_ = true;
      return;
    }
    plot_.replot(QCustomPlot::rpQueuedReplot);
  }

  QCustomPlot& plot_;
  QPointer<ChartModel> model_;
  // Drawn whole: the number (counted as the model's removedBefore) of the first sample held.
  std::int64_t heldFrom_ = 0;
  std::vector<QCPAxisRect*> areas_;
  std::vector<QSharedPointer<ModelTimeTicker>> tickers_;
  std::vector<QCPAxis*> valueAxes_;
  std::vector<QCPGraph*> graphs_;
  ChartExplorer* explorer_ = nullptr;  // owned by the plot
  int pixelsPerTimeLabel_ = 90;
  bool stale_ = false;  // something changed while the chart was not on screen
  // The graphs hold the model's block summaries of the last drawing rather than every sample.
  bool decimated_ = false;
  std::vector<DrawnPoint> drawn_;
};

}  // namespace

void showChartModel(QCustomPlot& plot, ChartModel& model) { new ChartView(plot, model); }

void bindChart(QCustomPlot& plot, Control& control) {
  if (ChartModel* model = chartModelOf(control)) showChartModel(plot, *model);
}

}  // namespace vkc
