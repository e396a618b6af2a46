#include "ui/chart_graph.h"

#include "ui/column_spans.h"

#include <algorithm>
#include <cmath>

namespace vkc {
namespace {

// Points of one piece: short enough that a scan line crosses few edges of it, long enough
// that the per-outline set-up of the rasterizer does not add up.
constexpr qsizetype kPiecePoints = 32;

bool drawable(const QPointF& point) { return std::isfinite(point.x()) && std::isfinite(point.y()); }

// How far a point left out may lie from the segment drawn in its place: a fifth of a pixel,
// which a smoothed line of two pixels does not show.
constexpr double kStraightTolerancePx = 0.2;

}  // namespace

namespace {

double cross(const QPointF& a, const QPointF& b) { return a.x() * b.y() - a.y() * b.x(); }

}  // namespace

QVector<QPointF> withoutStraightRuns(const QVector<QPointF>& lines) {
  // From each kept point (the anchor) a segment may end at the next points as long as every
  // point passed over lies within the tolerance of it: each point narrows the directions the
  // segment may take to its own cone (kept as its two edges, `lowest` and `highest`), and a
  // point outside them, or back towards the anchor, ends the segment at the point before,
  // which anchors the next. A gap is kept as it is. Cross products instead of angles: this
  // runs for every point of every wide line drawn.
  constexpr double kTolerance2 = kStraightTolerancePx * kStraightTolerancePx;
  QVector<QPointF> kept;
  kept.reserve(lines.size());
  const qsizetype size = lines.size();
  qsizetype i = 0;
  while (i < size) {
    kept.append(lines[i]);
    if (!drawable(lines[i])) {
      ++i;
      continue;
    }
    const QPointF anchor = lines[i];
    bool narrowed = false;  // no cone yet: any direction
    QPointF lowest, highest;
    double farthest2 = 0.0;
    qsizetype last = i;  // the farthest point the segment from the anchor may end at
    qsizetype next = i + 1;
    for (; next < size && drawable(lines[next]); ++next) {
      const QPointF step = lines[next] - anchor;
      const double distance2 = QPointF::dotProduct(step, step);
      if (distance2 > kTolerance2) {
        if (distance2 < farthest2) break;
        if (narrowed && (cross(lowest, step) < 0.0 || cross(step, highest) < 0.0)) break;
        // The cone's edges: the step turned by the angle whose sine is tolerance / distance.
        const double sine = std::sqrt(kTolerance2 / distance2);
        const double cosine = std::sqrt(1.0 - sine * sine);
        const QPointF down(step.x() * cosine + step.y() * sine, step.y() * cosine - step.x() * sine);
        const QPointF up(step.x() * cosine - step.y() * sine, step.y() * cosine + step.x() * sine);
        if (!narrowed) {
          lowest = down;
          highest = up;
          narrowed = true;
        } else {
          if (cross(lowest, down) > 0.0) lowest = down;
          if (cross(up, highest) > 0.0) highest = up;
        }
        farthest2 = distance2;
      }
      last = next;
    }
    if (last == i) {
      ++i;  // a lone point before a gap or the end
    } else if (next < size && drawable(lines[next])) {
      i = last;  // the segment ends at `last`, which starts the next one
    } else {
      kept.append(lines[last]);  // the run ends with this segment
      i = next;
    }
  }
  return kept;
}

void drawWideLineInPieces(QCPPainter& painter, const QVector<QPointF>& lines) {
  // An empty point ends a run of the line (a gap); each run is drawn in pieces.
  const qsizetype size = lines.size();
  qsizetype runStart = 0;
  while (runStart < size) {
    while (runStart < size && !drawable(lines[runStart])) ++runStart;
    qsizetype runEnd = runStart;
    while (runEnd < size && drawable(lines[runEnd])) ++runEnd;
    for (qsizetype start = runStart; start + 1 < runEnd; start += kPiecePoints - 1) {
      const qsizetype count = std::min(kPiecePoints, runEnd - start);
      painter.drawPolyline(lines.constData() + start, static_cast<int>(count));
    }
    runStart = runEnd;
  }
}

void ChartGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
  if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0) return;
  const bool rasterized = !painter->modes().testFlag(QCPPainter::pmVectorized);
  if (rasterized && keyAxis()->orientation() == Qt::Horizontal && ColumnSpans::denseEnough(lines)) {
    // Beyond the area's edges (with room for the pen) nothing is seen.
    const QRect area = keyAxis()->axisRect()->rect();
    const int room = static_cast<int>(std::ceil(painter->pen().widthF())) + 1;
    drawColumnSpans(*painter, lines, area.left() - room, area.right() + room);
    return;
  }
  if (painter->pen().widthF() <= 1.0 || !rasterized) {
    QCPGraph::drawLinePlot(painter, lines);
    return;
  }
  applyDefaultAntialiasingHint(painter);
  drawWideLineInPieces(*painter, withoutStraightRuns(lines));
}

}  // namespace vkc
