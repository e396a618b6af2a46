#include "monitor/chart_model.h"

#include <QDateTime>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vkc {
namespace {

constexpr const char* kModelProperty = "vkcChartModel";

// Share of the data's span left free above and below automatic limits.
constexpr double kAutoMargin = 0.05;
// Least distance between two time labels, as a share of the room each label has: the label's
// own width is most of it. The chart's first point may stand closer to the first round time,
// as its label ("14:07") is short beside a gap of most of a minute.
constexpr double kLabelRoom = 0.8;
constexpr double kFirstLabelRoom = 0.5;

// Label steps of the time axis, from a millisecond to a day.
constexpr std::array<std::int64_t, 29> kTimeSteps = {
    1,       2,       5,       10,      20,       50,       100,      200,      500,       1000,
    2000,    5000,    10000,   15000,   30000,    60000,    120000,   300000,   600000,    900000,
    1800000, 3600000, 7200000, 10800000, 21600000, 43200000, 86400000, 172800000, 604800000};

std::int64_t floorDiv(std::int64_t value, std::int64_t step) {
  std::int64_t quotient = value / step;
  if ((value % step != 0) && ((value < 0) != (step < 0))) --quotient;
  return quotient;
}

}  // namespace

ChartModel::ChartModel(ChartDescription description, QObject* parent)
    : QObject(parent),
      description_(std::move(description)),
      values_(description_.series.size()),
      enabled_(description_.series.size(), 1),
      limits_(description_.axes.size()) {}

ChartModel::~ChartModel() {
  if (attachedTo_) attachedTo_->setProperty(kModelProperty, QVariant());
}

void ChartModel::attachTo(Control& chart) {
  if (attachedTo_ && attachedTo_ != &chart) attachedTo_->setProperty(kModelProperty, QVariant());
  attachedTo_ = &chart;
  chart.setProperty(kModelProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

ChartModel* chartModelOf(const Control& chart) {
  return qobject_cast<ChartModel*>(chart.property(kModelProperty).value<QObject*>());
}

void ChartModel::appendSample(std::int64_t timeMs, std::span<const float> values) {
  times_.push_back(timeMs);
  for (std::size_t series = 0; series < values_.size(); ++series) {
    values_[series].push_back(series < values.size() ? values[series] : std::numeric_limits<float>::quiet_NaN());
  }
  blocks_.appended(removedBefore_, values_);
  emit samplesAppended(1);
}

void ChartModel::removeOldest(std::size_t count) {
  count = std::min(count, times_.size());
  if (count == 0) return;
  const auto end = static_cast<std::ptrdiff_t>(count);
  times_.erase(times_.begin(), times_.begin() + end);
  for (std::vector<float>& series : values_) series.erase(series.begin(), series.begin() + end);
  removedBefore_ += static_cast<std::int64_t>(count);
  blocks_.removedOldest(removedBefore_, values_);
  emit oldestRemoved(count);
}

void ChartModel::clear() {
  times_.clear();
  for (std::vector<float>& series : values_) series.clear();
  removedBefore_ = 0;
  blocks_.rebuild(0, 0, values_);
  emit cleared();
}

void ChartModel::setSeriesEnabled(int series, bool enabled) {
  char& flag = enabled_[static_cast<std::size_t>(series)];
  if ((flag != 0) == enabled) return;
  flag = enabled ? 1 : 0;
  emit seriesEnabledChanged(series);
}

void ChartModel::setViewStart(double start) {
  if (start == viewStart_) return;
  viewStart_ = start;
  emit viewChanged();
}

void ChartModel::setViewSize(std::optional<double> size) {
  if (size == viewSize_) return;
  viewSize_ = size;
  emit viewChanged();
}

ValueRange ChartModel::viewRange() const {
  if (viewSize_) return {viewStart_, viewStart_ + *viewSize_};
  return {positionOf(0) - 1.0, positionOf(std::max<std::size_t>(times_.size(), 1) - 1)};
}

QString ChartModel::labelOf(std::size_t index) const {
  return QDateTime::fromMSecsSinceEpoch(times_[index]).toString(description_.timeFormat);
}

std::pair<std::size_t, std::size_t> ChartModel::visibleIndices() const {
  if (times_.empty()) return {1, 0};
  const std::size_t lastIndex = times_.size() - 1;
  if (!viewSize_) return {0, lastIndex};
  // Point i stands at position i + 1.
  const double first = std::ceil(viewStart_ - 1.0);
  const double last = std::floor(viewStart_ + *viewSize_ - 1.0);
  if (last < 0.0 || first > static_cast<double>(lastIndex) || first > last) return {1, 0};
  return {first <= 0.0 ? 0 : static_cast<std::size_t>(first),
          std::min(lastIndex, static_cast<std::size_t>(last))};
}

void ChartModel::setAxisMaximum(int axis, std::optional<double> maximum) {
  AxisLimits& limits = limits_[static_cast<std::size_t>(axis)];
  if (limits.maximum == maximum) return;
  limits.maximum = maximum;
  emit axisLimitsChanged(axis);
}

void ChartModel::setAxisMinimum(int axis, std::optional<double> minimum) {
  AxisLimits& limits = limits_[static_cast<std::size_t>(axis)];
  if (limits.minimum == minimum) return;
  limits.minimum = minimum;
  emit axisLimitsChanged(axis);
}

ValueRange ChartModel::shownRange(int axis) const {
  const AxisLimits& limits = limits_[static_cast<std::size_t>(axis)];
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  if (!limits.minimum || !limits.maximum) {
    const auto [first, last] = visibleIndices();
    for (std::size_t series = 0; series < values_.size(); ++series) {
      if (description_.series[series].axis != axis || enabled_[series] == 0) continue;
      const std::optional<ValueSpan> span = blocks_.span(series, values_[series], removedBefore_, first, last);
      if (!span) continue;
      low = std::min(low, static_cast<double>(span->lowest));
      high = std::max(high, static_cast<double>(span->highest));
    }
  }
  if (low > high) {  // nothing to scale to
    low = 0.0;
    high = 1.0;
  }
  // Steady values open up to the axis's minimum span around their middle...
  const double minimumSpan = description_.axes[static_cast<std::size_t>(axis)].minimumSpan;
  if (!limits.minimum && !limits.maximum && high - low < minimumSpan) {
    const double centre = (low + high) / 2.0;
    low = centre - minimumSpan / 2.0;
    high = centre + minimumSpan / 2.0;
  }
  const double span = high - low;
  const double margin = span > 0.0 ? span * kAutoMargin : (low != 0.0 ? std::abs(low) * kAutoMargin : 1.0);
  ValueRange range{limits.minimum.value_or(low - margin), limits.maximum.value_or(high + margin)};
  // ... and away from a fixed limit on the other side.
  if (range.upper - range.lower < minimumSpan && (!limits.minimum || !limits.maximum)) {
    if (limits.minimum) range.upper = range.lower + minimumSpan;
    else range.lower = range.upper - minimumSpan;
  }
  if (range.lower >= range.upper) {
    // One fixed limit on the wrong side of the data: keep the fixed one.
    if (limits.maximum && !limits.minimum) range.lower = range.upper - std::max(margin, 1.0);
    else range.upper = range.lower + std::max(margin, 1.0);
  }
  return range;
}

std::size_t ChartModel::samplesPerColumn(int columns) const {
  const ValueRange view = viewRange();
  const double perColumn = std::ceil((view.upper - view.lower) / static_cast<double>(std::max(columns, 1)));
  return perColumn >= 1.0 ? static_cast<std::size_t>(perColumn) : 1;
}

void ChartModel::decimatedPoints(int series, std::size_t blockSize, std::vector<DrawnPoint>& points) {
  if (blockSize != blocks_.blockSize()) blocks_.rebuild(blockSize, removedBefore_, values_);
  auto [first, last] = visibleIndices();
  if (first > last) {
    points.clear();
    return;
  }
  if (first > 0) --first;
  if (last + 1 < times_.size()) ++last;
  blocks_.decimate(static_cast<std::size_t>(series), values_[static_cast<std::size_t>(series)], removedBefore_, first,
                   last, points);
}

bool ChartModel::axisInUse(int axis) const {
  for (std::size_t series = 0; series < description_.series.size(); ++series) {
    if (description_.series[series].axis == axis && enabled_[series] != 0) return true;
  }
  return false;
}

std::vector<TimeTick> ChartModel::timeTicks(int maxTicks) const {
  std::vector<TimeTick> ticks;
  const auto [first, last] = visibleIndices();
  if (first > last || maxTicks < 1) return ticks;

  // One offset for the whole window: a change of daylight-saving time inside it only shifts
  // the ticks of that part, it never hides one.
  const std::int64_t offset =
      static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(times_[first]).offsetFromUtc()) * 1000;
  // Time stamps come from the computer's clock, which may be set back: the span is that of
  // the earliest and the latest time shown, wherever they stand.
  const auto [earliest, latest] = std::minmax_element(times_.begin() + static_cast<std::ptrdiff_t>(first),
                                                      times_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  const std::int64_t span = *latest - *earliest;
  std::int64_t step = kTimeSteps.back();
  for (std::int64_t candidate : kTimeSteps) {
    if (candidate < description_.minTimeStepMs) continue;
    if (span / candidate < maxTicks) {
      step = candidate;
      break;
    }
  }
  const auto bucket = [&](std::size_t i) { return floorDiv(times_[i] + offset, step); };
  // The oldest point gets a tick only when it lies on a step itself: before it there is no
  // point to have crossed the step from.
  std::int64_t previous = bucket(first);
  if (first > 0) previous = bucket(first - 1);
  else if (times_[first] + offset == previous * step) --previous;
  std::vector<std::size_t> ticked;
  for (std::size_t i = first; i <= last; ++i) {
    const std::int64_t current = bucket(i);
    if (current == previous) continue;
    previous = current;
    ticked.push_back(i);
  }
  // Two labels stand at least this far apart. Round times of steady samples always do; times
  // that jump back and forth (a clock set back and forth) cross the same steps again and again,
  // and only the crossings with room around them are labelled.
  const ValueRange view = viewRange();
  const double perLabel = (view.upper - view.lower) / static_cast<double>(maxTicks);
  for (std::size_t index : ticked) {
    if (!ticks.empty() && positionOf(index) - ticks.back().position < kLabelRoom * perLabel) continue;
    ticks.push_back({positionOf(index), labelOf(index)});
  }
  // The first point shown gets a label of its own when it is the oldest one held (the chart
  // starts there) or when no round time is in view, unless a round time follows too closely
  // for two labels.
  const bool firstTicked = !ticks.empty() && ticks.front().position == positionOf(first);
  if (!firstTicked && (first == 0 || ticks.empty())) {
    if (ticks.empty() || ticks.front().position - positionOf(first) >= kFirstLabelRoom * perLabel) {
      ticks.insert(ticks.begin(), {positionOf(first), labelOf(first)});
    }
  }
  return ticks;
}

}  // namespace vkc
