/*
 * Moves the chart model's view window and keeps a stack of the windows left behind; a non-empty
 * stack is what counts as zoomed. Zooming in pushes the current window, stepping out pops one, and
 * scrolling changes only the start. The cursor is held as a point index, so its time and values
 * are read from the model at each readout.
 */
#include "ui/chart_navigation.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace vkc {

ChartNavigation::ChartNavigation(ChartModel& model, QObject* parent) : QObject(parent), model_(model) {
  // A new snapshot replaces the points the zoom and the cursor were on.
  connect(&model, &ChartModel::cleared, this, [this] {
    // Both are read before the reset, and both states are reset before either signal, so listeners
    // never see half of the old state.
    const bool hadZoom = zoomed();
    const bool hadCursor = cursor_.has_value();
    previous_.clear();
    cursor_.reset();
    if (hadZoom) emit zoomChanged();
    if (hadCursor) emit cursorChanged();
  });
}

bool ChartNavigation::zoomTo(double from, double to) {
  const auto count = static_cast<double>(model_.pointCount());
  // Rounds inward to whole points: 5.8 and 2.3 among ten points give 3 to 5, a size of 2.
  const double first = std::max(ChartModel::positionOf(0), std::ceil(std::min(from, to)));
  const double last = std::min(count, std::floor(std::max(from, to)));
  if (!(last - first >= 1.0)) return false;
  previous_.push_back({model_.viewStart(), model_.viewSize()});
  model_.setViewSize(last - first);
  model_.setViewStart(first);
  emit zoomChanged();
  return true;
}

bool ChartNavigation::zoomOut() {
  if (previous_.empty()) return false;
  const Window window = previous_.back();
  previous_.pop_back();
  model_.setViewSize(window.size);
  model_.setViewStart(window.start);
  emit zoomChanged();
  return true;
}

std::pair<int, int> ChartNavigation::scrollLimits() const {
  const int first = static_cast<int>(ChartModel::positionOf(0));
  if (!zoomed() || !model_.viewSize()) return {first, first};
  // With 100 points and a size of 20 the last start is 80, so the window ends on point 100.
  const auto last = static_cast<int>(std::floor(static_cast<double>(model_.pointCount()) - *model_.viewSize()));
  return {first, std::max(first, last)};
}

void ChartNavigation::scrollTo(double start) {
  if (!zoomed()) return;
  const auto [first, last] = scrollLimits();
  model_.setViewStart(std::clamp(start, static_cast<double>(first), static_cast<double>(last)));
}

void ChartNavigation::placeCursor(double position) {
  const std::size_t count = model_.pointCount();
  if (count == 0 || std::isnan(position)) return;
  // Position 4.4 gives index 3. Clamping comes before the cast because a negative value has no
  // unsigned equivalent.
  const double nearest = std::clamp(std::round(position - ChartModel::positionOf(0)), 0.0, static_cast<double>(count - 1));
  const auto index = static_cast<std::size_t>(nearest);
  if (cursor_ == index) return;
  cursor_ = index;
  emit cursorChanged();
}

void ChartNavigation::removeCursor() {
  if (!cursor_) return;
  cursor_.reset();
  emit cursorChanged();
}

std::optional<CursorReadout> ChartNavigation::readout() const {
  if (!cursor_ || *cursor_ >= model_.pointCount()) return std::nullopt;
  CursorReadout readout;
  readout.index = *cursor_;
  readout.position = ChartModel::positionOf(*cursor_);
  readout.time =
      QDateTime::fromMSecsSinceEpoch(model_.timeAt(*cursor_)).toString(model_.description().timeFormat);
  for (int series = 0; series < model_.seriesCount(); ++series) readout.values.push_back(model_.values(series)[*cursor_]);
  return readout;
}

}  // namespace vkc
