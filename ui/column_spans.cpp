#include "ui/column_spans.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vkc {
namespace {

// Above this average climb (pixels a column) a line of fewer points than columns is a band
// of nearly vertical strokes, which its column spans draw as they are.
constexpr double kDenseClimbPerColumn = 6.0;
// Segments read to estimate a line's climb.
constexpr qsizetype kClimbSamples = 64;

bool drawable(const QPointF& point) { return std::isfinite(point.x()) && std::isfinite(point.y()); }

}  // namespace

bool ColumnSpans::denseEnough(const QVector<QPointF>& lines) {
  // This runs before every drawing of every line, so it reads few points: the points come in
  // the order of the key axis (the first and the last drawable one bound the columns, and a
  // gap is a single empty point), and the climb is estimated from segments spread evenly.
  qsizetype first = 0;
  while (first < lines.size() && !drawable(lines[first])) ++first;
  qsizetype last = lines.size() - 1;
  while (last > first && !drawable(lines[last])) --last;
  if (last <= first) return false;
  const double columns = std::max(1.0, std::abs(lines[last].x() - lines[first].x()));
  if (static_cast<double>(last - first + 1) > columns) return true;
  const qsizetype stride = std::max<qsizetype>(1, (last - first) / kClimbSamples);
  double climb = 0.0;
  int segments = 0;
  for (qsizetype i = first + 1; i <= last; i += stride) {
    if (!drawable(lines[i - 1]) || !drawable(lines[i])) continue;
    climb += std::abs(lines[i].y() - lines[i - 1].y());
    ++segments;
  }
  if (segments == 0) return false;
  const double climbPerSegment = climb / segments;
  return climbPerSegment * static_cast<double>(last - first) > kDenseClimbPerColumn * columns;
}

void ColumnSpans::cover(int bin, double top, double bottom) {
  const auto at = static_cast<std::size_t>(bin - firstBin_);
  top_[at] = std::min(top_[at], static_cast<float>(top));
  bottom_[at] = std::max(bottom_[at], static_cast<float>(bottom));
}

void ColumnSpans::collect(const QVector<QPointF>& lines, int firstColumn, int lastColumn) {
  firstBin_ = firstColumn * kBinsPerColumn;
  const int lastBin = (lastColumn + 1) * kBinsPerColumn - 1;
  const auto count = static_cast<std::size_t>(std::max(0, lastBin - firstBin_ + 1));
  top_.assign(count, std::numeric_limits<float>::infinity());
  bottom_.assign(count, -std::numeric_limits<float>::infinity());
  const double binWidth = 1.0 / kBinsPerColumn;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QPointF from = lines[i - 1];
    QPointF to = lines[i];
    if (!drawable(from) || !drawable(to)) continue;
    if (from.x() > to.x()) std::swap(from, to);
    // Only the part of the segment inside the kept bins.
    const double left = std::max(from.x(), firstBin_ * binWidth);
    const double right = std::min(to.x(), (lastBin + 1) * binWidth);
    if (left > right) continue;
    const double run = to.x() - from.x();
    const auto heightAt = [&](double x) {
      return run > 0.0 ? from.y() + (to.y() - from.y()) * ((x - from.x()) / run) : from.y();
    };
    const int leftBin = std::max(firstBin_, static_cast<int>(std::floor(left * kBinsPerColumn)));
    const int rightBin = std::min(lastBin, static_cast<int>(std::floor(right * kBinsPerColumn)));
    if (run <= 0.0) {
      cover(leftBin, std::min(from.y(), to.y()), std::max(from.y(), to.y()));
      continue;
    }
    for (int bin = leftBin; bin <= rightBin; ++bin) {
      const double a = heightAt(std::max(left, bin * binWidth));
      const double b = heightAt(std::min(right, (bin + 1) * binWidth));
      cover(bin, std::min(a, b), std::max(a, b));
    }
  }
}

const QVector<QRect>& ColumnSpans::rectangles(double penWidth) {
  rectangles_.clear();
  // A column is inked where the pen, centred anywhere on the line within its reach, covers
  // the column's centre: the line's extremes over the bins the pen reaches, and across them
  // the pen's own thickness, which a slope makes taller (a flat line is the pen's width high,
  // a steep one the height it climbs, one at 45 degrees the width times the root of two).
  const int reach = std::max(1, static_cast<int>(std::lround(penWidth * kBinsPerColumn)));
  const int binCount = static_cast<int>(top_.size());
  const int firstColumn = firstBin_ / kBinsPerColumn;
  const int columns = binCount / kBinsPerColumn;
  for (int column = 0; column < columns; ++column) {
    // The bins centred on the column's centre, `reach` of them.
    const int centreBin = column * kBinsPerColumn + kBinsPerColumn / 2;
    const int fromBin = std::max(0, centreBin - reach / 2);
    const int toBin = std::min(binCount - 1, centreBin + (reach + 1) / 2 - 1);
    float top = std::numeric_limits<float>::infinity();
    float bottom = -top;
    for (int bin = fromBin; bin <= toBin; ++bin) {
      top = std::min(top, top_[static_cast<std::size_t>(bin)]);
      bottom = std::max(bottom, bottom_[static_cast<std::size_t>(bin)]);
    }
    if (top > bottom) continue;
    const double climb = static_cast<double>(bottom) - static_cast<double>(top);
    const double middle = (static_cast<double>(top) + static_cast<double>(bottom)) / 2.0;
    const double height = std::hypot(penWidth, climb);
    // Rows whose centres lie in (middle - height / 2, middle + height / 2], at least one: a
    // line on a row boundary inks the row below it, as Qt's unsmoothed lines do.
    const int firstRow = static_cast<int>(std::floor(middle - height / 2.0 + 0.5));
    const int lastRow = std::max(firstRow, static_cast<int>(std::floor(middle + height / 2.0 - 0.5)));
    const int x = firstColumn + column;
    QRect* previous = rectangles_.isEmpty() ? nullptr : &rectangles_.last();
    if (previous && previous->top() == firstRow && previous->bottom() == lastRow && previous->right() == x - 1) {
      previous->setRight(x);
      continue;
    }
    rectangles_.append(QRect(x, firstRow, 1, lastRow - firstRow + 1));
  }
  return rectangles_;
}

QVector<QRect> dashedColumns(const QVector<QRect>& rectangles, int origin, const QVector<qreal>& pattern,
                             double penWidth) {
  // Each column's place in the rhythm, by its left edge.
  std::vector<std::pair<double, double>> on;  // [start, end) within one period
  double period = 0.0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const double length = pattern[i] * penWidth;
    if (i % 2 == 0) on.emplace_back(period, period + length);
    period += length;
  }
  if (!(period > 0.0)) return rectangles;
  const auto inked = [&](int column) {
    const double at = std::fmod(static_cast<double>(column - origin), period);
    const double place = at < 0 ? at + period : at;
    return std::any_of(on.begin(), on.end(), [place](const auto& dash) { return place >= dash.first && place < dash.second; });
  };
  QVector<QRect> dashed;
  for (const QRect& rectangle : rectangles) {
    int start = -1;
    for (int column = rectangle.left(); column <= rectangle.right() + 1; ++column) {
      const bool ink = column <= rectangle.right() && inked(column);
      if (ink && start < 0) start = column;
      if (!ink && start >= 0) {
        dashed.append(QRect(start, rectangle.top(), column - start, rectangle.height()));
        start = -1;
      }
    }
  }
  return dashed;
}

void drawColumnSpans(QPainter& painter, const QVector<QPointF>& lines, int firstColumn, int lastColumn) {
  ColumnSpans spans;
  spans.collect(lines, firstColumn, lastColumn);
  const QPen pen = painter.pen();
  const double penWidth = std::max(1.0, pen.widthF());
  const QVector<QRect>& rectangles = spans.rectangles(penWidth);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(pen.color());
  if (pen.style() == Qt::SolidLine) {
    painter.drawRects(rectangles);
  } else {
    painter.drawRects(dashedColumns(rectangles, firstColumn, pen.dashPattern(), penWidth));
  }
  painter.restore();
}

}  // namespace vkc
