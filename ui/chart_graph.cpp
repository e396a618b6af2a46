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

}  // namespace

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
  drawWideLineInPieces(*painter, lines);
}

}  // namespace vkc
