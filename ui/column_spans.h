#pragma once
// A polyline far denser than the pixels it crosses drawn as what it covers in each pixel
// column: from the lowest to the highest point of the line in that column, widened by the
// pen. Where a line holds more points than columns, or climbs and falls across many pixels
// in each column, its strokes lie on top of each other and such a band is what the eye sees;
// drawing one rectangle a column costs a few microseconds where stroking every segment with
// a wide pen costs most of a frame.

#include <QPointF>
#include <QRect>
#include <QVector>

#include <vector>

class QPainter;

namespace vkc {

// The covered rows of each pixel column of a polyline, from `firstColumn` to `lastColumn`.
class ColumnSpans {
 public:
  // True when `lines` (pixel coordinates along a horizontal axis, non-finite points as gaps)
  // is dense enough that its column spans look as the line does: more points than the
  // columns they cross, or on average a climb of many pixels a column (estimated from a few
  // segments spread along the line).
  static bool denseEnough(const QVector<QPointF>& lines);

  // The spans of `lines` within the columns `firstColumn` to `lastColumn`; segments of a run
  // (points between gaps) only, so gaps stay gaps.
  void collect(const QVector<QPointF>& lines, int firstColumn, int lastColumn);
  // One rectangle a column (neighbours with the same rows merged): the rows a pen of
  // `penWidth` pixels inks there.
  const QVector<QRect>& rectangles(double penWidth);

 private:
  // The line's extremes are kept in bins of half a column, so that a wide pen's reach across
  // neighbouring columns is known to half a pixel.
  static constexpr int kBinsPerColumn = 2;

  void cover(int bin, double top, double bottom);

  int firstBin_ = 0;
  std::vector<float> top_;
  std::vector<float> bottom_;  // below top_ where a bin is empty
  QVector<QRect> rectangles_;
};

// The parts of `rectangles` that lie in the "on" columns of a dash `pattern` (lengths in pen
// widths, on and off in turn, as QPen::dashPattern gives them) counted from column `origin`: a
// dashed line drawn as column spans stays dashed.
QVector<QRect> dashedColumns(const QVector<QRect>& rectangles, int origin, const QVector<qreal>& pattern,
                             double penWidth);

// Fills the column spans of `lines` in the pen's colour, without smoothing, clipped to the
// columns `firstColumn` to `lastColumn`; a dashed pen inks them in its dash rhythm.
void drawColumnSpans(QPainter& painter, const QVector<QPointF>& lines, int firstColumn, int lastColumn);

}  // namespace vkc
