#pragma once
// Exploring a chart of snapshots: zooming into a range of its time axis, stepping back out,
// scrolling a zoomed window and a cursor on one point with the values there. It works on
// positions of the chart model (point i stands at i + 1) and keeps the zoom in the model's
// view window, so a new snapshot that resets the window also leaves the zoom. No widgets
// here: the chart view turns mouse gestures into these calls.

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include "monitor/chart_model.h"

namespace vkc {

struct CursorReadout {
  std::size_t index = 0;
  double position = 0.0;
  QString time;               // in the chart's time format
  std::vector<float> values;  // one per series, NaN where the point is empty
};

class ChartNavigation : public QObject {
  Q_OBJECT

 public:
  explicit ChartNavigation(ChartModel& model, QObject* parent = nullptr);

  // Shows only the points between the two positions (either order). A range that holds fewer
  // than two points is a click, not a zoom: nothing changes and the result is false.
  bool zoomTo(double from, double to);
  // Back to the window shown before the last zoom; false when not zoomed.
  bool zoomOut();
  bool zoomed() const { return !previous_.empty(); }

  // The window starts the zoomed window can take, so that it stays on the points: first and last.
  std::pair<int, int> scrollLimits() const;
  // Moves a zoomed window to start at `start` (kept within the limits); unzoomed, nothing moves.
  void scrollTo(double start);

  // The cursor on the point nearest to `position`; nothing happens while the chart is empty.
  void placeCursor(double position);
  void removeCursor();
  std::optional<CursorReadout> readout() const;

 signals:
  void zoomChanged();
  void cursorChanged();

 private:
  struct Window {
    double start = 0.0;
    std::optional<double> size;
  };

  ChartModel& model_;
  std::vector<Window> previous_;
  std::optional<std::size_t> cursor_;
};

}  // namespace vkc
