#pragma once
// A chart line that rasterizes a wide pen in short pieces. Qt fills a wide stroke as one
// outline, and its scan converters keep the crossings of every scan line in a list or tree
// that grows with the whole line's length: a two-pixel line of a thousand points along a
// steady value costs most of a frame that way, while the same line in pieces of a few dozen
// points costs a fraction. Pieces share their end points, so the line stays joined; lines
// of one pixel or less are drawn as QCustomPlot draws them (Qt's cosmetic stroker has no
// such cost). A line far denser than the pixels (more points than columns, or climbing many
// pixels in each column) is drawn as its extremes in each pixel column instead
// (ui/column_spans.h), which looks the same at that density at a fraction of the cost.

#include <qcustomplot.h>

namespace vkc {

// Draws the polyline `lines` (pixel coordinates; a non-finite point is a gap) with the
// painter's wide pen in pieces that share their end points.
void drawWideLineInPieces(QCPPainter& painter, const QVector<QPointF>& lines);

// `lines` without the points that lie within a fifth of a pixel of the straight segment drawn
// past them: the same picture with a wide pen, drawn with far fewer segments where a line runs
// straight or curves slowly. Gaps (non-finite points) stay where they are.
QVector<QPointF> withoutStraightRuns(const QVector<QPointF>& lines);

class ChartGraph : public QCPGraph {
 public:
  ChartGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

 protected:
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

}  // namespace vkc
