#pragma once
// Draws a chart model (monitor/chart_model.h) with QCustomPlot: one plot area per model area,
// stacked, with the same time window and aligned left and right edges; a value axis per model
// axis (secondary ones on the right); one line per series in its colour and width, empty
// points as gaps. The view follows the model's signals and repaints at most once per event
// loop turn; every range it draws is the model's. A window of many samples to a pixel column
// is drawn from the model's summaries of short blocks of samples (their first, lowest,
// highest and last), which look the same at that density. A chart described for range zoom also takes
// the mouse: a dragged time range zooms, a click places a cursor with a read-out, a right click
// steps back out, and a scroll bar under the lowest area moves a zoomed window.

class QCustomPlot;

namespace vkc {

class ChartModel;
class Control;

// Shows `model` on `plot` (the view lives as long as the plot or the model, whichever goes
// first).
void showChartModel(QCustomPlot& plot, ChartModel& model);

// The chart control's binding: shows the model attached to the control, if any.
void bindChart(QCustomPlot& plot, Control& control);

}  // namespace vkc
