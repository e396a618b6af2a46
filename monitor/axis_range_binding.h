#pragma once
// One value axis of a chart bound to its three controls: an auto-scale check box and the
// minimum and maximum text boxes. The range is applied whenever the box changes and whenever
// either text changes. A range that does not convert, or whose minimum is not below its
// maximum, makes the axis automatic and checks the box again; nothing is shown to the user.

#include <QObject>
#include <QString>

namespace vkc {

class ChartModel;
class Control;
class NumberText;

class AxisRangeBinding {
 public:
  AxisRangeBinding(Control& autoScale, Control& minimum, Control& maximum, ChartModel& chart, int axis,
                   const NumberText& numbers);

  // The handler: applies the state of the three controls to the axis.
  void apply();

 private:
  // Controls report every change of any state; the handler runs only when the box's check
  // or one of the two texts changed.
  void follow();

  Control& autoScale_;
  Control& minimum_;
  Control& maximum_;
  ChartModel& chart_;
  int axis_;
  const NumberText& numbers_;
  bool seenChecked_;
  QString seenMinimum_;
  QString seenMaximum_;
  QObject connections_;
};

}  // namespace vkc
