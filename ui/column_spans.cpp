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

bool drawable(const QPointF& point) { return std::isfinite(point.x()) && std::isfinite(point.y()); }

}  // namespace

bool ColumnSpans::denseEnough(const QVector<QPointF>& lines) {
  double left = std::numeric_limits<double>::infinity();
  double right = -left;
  double climb = 0.0;
  qsizetype points = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!drawable(lines[i])) continue;
    ++points;
    left = std::min(left, lines[i].x());
    right = std::max(right, lines[i].x());
    if (i > 0 && drawable(lines[i - 1])) climb += std::abs(lines[i].y() - lines[i - 1].y());
  }
  if (points < 2) return false;
  const double columns = std::max(1.0, right - left);
  return static_cast<double>(points) > columns || climb > kDenseClimbPerColumn * columns;
}

void ColumnSpans::cover(int column, double top, double bottom) {
  const auto at = static_cast<std::size_t>(column - firstColumn_);
  top_[at] = std::min(top_[at], static_cast<float>(top));
  bottom_[at] = std::max(bottom_[at], static_cast<float>(bottom));
}

void ColumnSpans::collect(const QVector<QPointF>& lines, int firstColumn, int lastColumn) {
  firstColumn_ = firstColumn;
  const auto count = static_cast<std::size_t>(std::max(0, lastColumn - firstColumn + 1));
  top_.assign(count, std::numeric_limits<float>::infinity());
  bottom_.assign(count, -std::numeric_limits<float>::infinity());
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QPointF from = lines[i - 1];
    QPointF to = lines[i];
    if (!drawable(from) || !drawable(to)) continue;
    if (from.x() > to.x()) std::swap(from, to);
    // Only the part of the segment inside the kept columns.
    const double left = std::max(from.x(), static_cast<double>(firstColumn));
    const double right = std::min(to.x(), static_cast<double>(lastColumn) + 1.0);
    if (left > right) continue;
    const double run = to.x() - from.x();
    const auto heightAt = [&](double x) {
      return run > 0.0 ? from.y() + (to.y() - from.y()) * ((x - from.x()) / run) : from.y();
    };
    const int leftColumn = std::max(firstColumn, static_cast<int>(std::floor(left)));
    const int rightColumn = std::min(lastColumn, static_cast<int>(std::floor(right)));
    if (leftColumn == rightColumn) {
      if (run > 0.0) {
        const double a = heightAt(left);
        const double b = heightAt(right);
        cover(leftColumn, std::min(a, b), std::max(a, b));
      } else {
        cover(leftColumn, std::min(from.y(), to.y()), std::max(from.y(), to.y()));
      }
      continue;
    }
    for (int column = leftColumn; column <= rightColumn; ++column) {
      const double a = heightAt(std::max(left, static_cast<double>(column)));
      const double b = heightAt(std::min(right, static_cast<double>(column) + 1.0));
      cover(column, std::min(a, b), std::max(a, b));
    }
  }
}

const QVector<QRect>& ColumnSpans::rectangles(double penWidth) {
  rectangles_.clear();
  const int width = std::max(1, static_cast<int>(std::lround(penWidth)));
  const double half = penWidth / 2.0;
  // A pen of an even width reaches half a pixel further to one side; it is the left one.
  const int leftOfColumn = width / 2;
  for (std::size_t at = 0; at < top_.size(); ++at) {
    if (top_[at] > bottom_[at]) continue;
    // Rows whose centres the widened span reaches; at least one.
    const int top = static_cast<int>(std::floor(static_cast<double>(top_[at]) - half + 0.5));
    const int bottom = std::max(top, static_cast<int>(std::floor(static_cast<double>(bottom_[at]) + half - 0.5)));
    const int left = firstColumn_ + static_cast<int>(at) - leftOfColumn;
    QRect* previous = rectangles_.isEmpty() ? nullptr : &rectangles_.last();
    if (previous && previous->top() == top && previous->bottom() == bottom && previous->right() == left + width - 2) {
      previous->setRight(left + width - 1);
      continue;
    }
    rectangles_.append(QRect(left, top, width, bottom - top + 1));
  }
  return rectangles_;
}

void drawColumnSpans(QPainter& painter, const QVector<QPointF>& lines, int firstColumn, int lastColumn) {
  ColumnSpans spans;
  spans.collect(lines, firstColumn, lastColumn);
  const QPen pen = painter.pen();
  const QVector<QRect>& rectangles = spans.rectangles(std::max(1.0, pen.widthF()));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(pen.color());
  painter.drawRects(rectangles);
  painter.restore();
}

}  // namespace vkc
