#pragma once
// A strip chart without widgets: series of points placed by their index (one equal step per
// sample, the time stamps only label the time axis), per-series shown flags, a view window
// counted in points, value axes with fixed or automatic limits and the ticks of the time
// axis. The monitor chart fills it from the sweep's values; a view in ui/ draws it and
// follows its signals. Tested without a display.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "controls/control.h"
#include "monitor/sample_blocks.h"

namespace vkc {

enum class AxisSide { Primary, Secondary };

struct ChartAxisSpec {
  int area = 0;  // 0 the upper plot area, 1 the lower one
  AxisSide side = AxisSide::Primary;
  QString title;
  bool majorGrid = true;
  // The unit of its values, shown with them at the cursor.
  QString unit;
  // The least span automatic limits open up: a steady value with a little sensor noise would
  // otherwise fill the whole height with its noise.
  double minimumSpan = 0.0;
};

struct ChartSeriesSpec {
  QString name;
  int axis = 0;  // index into ChartDescription::axes
  QColor color;
  int lineWidth = 1;
  // What a reader calls it ("CH1 Object Temp"): the cursor read-out names each value by it.
  QString caption{};
  // Drawn dashed: targets, which would otherwise differ from the measured values they follow
  // by colour and width alone.
  bool dashed = false;
};

struct ChartDescription {
  std::vector<ChartAxisSpec> axes;
  std::vector<ChartSeriesSpec> series;
  QString timeTitle;
  QString timeFormat;        // QDateTime format of the time labels, in local time
  std::int64_t minTimeStepMs = 1;  // labels closer than this would repeat the same text
  // A chart of snapshots to explore: the user drags across a time range to zoom into it and
  // clicks to place a cursor; a scroll bar under the lowest area moves a zoomed window. A live
  // chart moves its window itself and has none of this.
  bool rangeZoom = false;
};

// A range of an axis, lower below upper.
struct ValueRange {
  double lower = 0.0;
  double upper = 1.0;
};

struct AxisLimits {
  std::optional<double> minimum;  // nothing: automatic
  std::optional<double> maximum;
};

struct TimeTick {
  double position = 0.0;  // in points, see ChartModel::positionOf
  QString label;
};

class ChartModel : public QObject {
  Q_OBJECT

 public:
  explicit ChartModel(ChartDescription description, QObject* parent = nullptr);
  ~ChartModel() override;

  // The chart control shows this model: the window's chart view finds it with chartModelOf.
  // Either may be destroyed first.
  void attachTo(Control& chart);

  const ChartDescription& description() const { return description_; }
  int seriesCount() const { return static_cast<int>(description_.series.size()); }
  int axisCount() const { return static_cast<int>(description_.axes.size()); }

  // One point for every series at time `timeMs` (ms since the epoch); a NaN value is an empty
  // point, drawn as a gap. `values` holds one value per series.
  void appendSample(std::int64_t timeMs, std::span<const float> values);
  // Removes the `count` oldest points of every series.
  void removeOldest(std::size_t count);
  // Removes every point, for a chart that shows one snapshot after another.
  void clear();

  std::size_t pointCount() const { return times_.size(); }
  std::int64_t timeAt(std::size_t index) const { return times_[index]; }
  const std::vector<float>& values(int series) const { return values_[static_cast<std::size_t>(series)]; }
  // Points removed from the front since the model was made (or cleared): a view that keys its
  // points by this plus the position keeps its old points valid across a cut.
  std::int64_t removedBefore() const { return removedBefore_; }
  // Where point `index` stands on the time axis: the first point at 1, each next one step on,
  // so a view window [start, start + size] with start = count - size ends on the newest point.
  static double positionOf(std::size_t index) { return static_cast<double>(index) + 1.0; }

  bool seriesEnabled(int series) const { return enabled_[static_cast<std::size_t>(series)] != 0; }
  void setSeriesEnabled(int series, bool enabled);

  // The view window in points. Without a size the whole series is shown.
  double viewStart() const { return viewStart_; }
  std::optional<double> viewSize() const { return viewSize_; }
  void setViewStart(double start);
  void setViewSize(std::optional<double> size);
  // The positions the view shows.
  ValueRange viewRange() const;

  const AxisLimits& axisLimits(int axis) const { return limits_[static_cast<std::size_t>(axis)]; }
  void setAxisMaximum(int axis, std::optional<double> maximum);
  void setAxisMinimum(int axis, std::optional<double> minimum);
  // The range an axis is drawn with: fixed limits as set; an automatic limit follows the
  // points in the view window of the shown series on that axis, with a small margin, and
  // opens up to the axis's minimum span around them.
  ValueRange shownRange(int axis) const;

  // Samples that fall in one pixel column of a view `columns` wide: the view window's length
  // over the columns, rounded up, at least 1.
  std::size_t samplesPerColumn(int columns) const;
  // The samples of `series` to draw when they are far more than the pixel columns: those in
  // the view window and one either side (so the line reaches the window's edges), reduced to
  // the first, the lowest, the highest and the last of each block of `blockSize` samples (and
  // a block's first empty one, so gaps stay gaps), in order. A one-sample spike stays among
  // them. The blocks are kept from one call to the next and follow new samples and cuts;
  // another `blockSize` summarises the samples anew.
  void decimatedPoints(int series, std::size_t blockSize, std::vector<DrawnPoint>& points);

  // True while a shown series is drawn on the axis.
  bool axisInUse(int axis) const;

  // Ticks of the time axis inside the view window, at most about `maxTicks`: at the first
  // point of each new whole step of local time (a minute, five minutes, ...), so that labels
  // read as round times and never repeat. The oldest point held is labelled too when the
  // first round time is far enough from it, so that a chart younger than one step already
  // tells the time it started; so is the first point shown when no round time is in view.
  std::vector<TimeTick> timeTicks(int maxTicks) const;

  // The automatic limits are worked out again at the next drawing (after a bulk removal).
  void requestRescale() { emit rescaleRequested(); }

 signals:
  void samplesAppended(std::size_t count);
  void oldestRemoved(std::size_t count);
  void cleared();
  void seriesEnabledChanged(int series);
  void viewChanged();
  void axisLimitsChanged(int axis);
  void rescaleRequested();

 private:
  // The indices of the points inside the view window; empty when first > last.
  std::pair<std::size_t, std::size_t> visibleIndices() const;
  QString labelOf(std::size_t index) const;

  ChartDescription description_;
  std::vector<std::int64_t> times_;
  std::vector<std::vector<float>> values_;
  // Summaries of blocks of samples, kept once a view asks for decimated points; automatic
  // limits read them too.
  SampleBlocks blocks_;
  std::vector<char> enabled_;
  std::vector<AxisLimits> limits_;
  std::int64_t removedBefore_ = 0;
  double viewStart_ = 0.0;
  std::optional<double> viewSize_;
  QPointer<Control> attachedTo_;
};

// The model attached to a chart control, or nullptr.
ChartModel* chartModelOf(const Control& chart);

}  // namespace vkc
