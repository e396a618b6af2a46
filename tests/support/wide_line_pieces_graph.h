#pragma once
// A plain QCustomPlot graph that borrows only one thing from the chart: lines wider than a
// pixel are drawn in short pieces (Qt rasterizes those far faster than one long wide line, and
// they give the same pixels). The chart tests and benchmarks compare the chart against it.

#include <qcustomplot.h>

#include "ui/chart_graph.h"

namespace vkc::test {

class WideLinePiecesGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

 protected:
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
    if (painter->pen().widthF() <= 1.0) {
      QCPGraph::drawLinePlot(painter, lines);
      return;
    }
    applyDefaultAntialiasingHint(painter);
    drawWideLineInPieces(*painter, lines);
  }
};

}  // namespace vkc::test
