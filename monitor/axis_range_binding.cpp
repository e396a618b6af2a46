/*
 * Passes the limits typed into two text boxes, or none, on to a chart axis. A change signal runs
 * follow(), which compares the controls with the state it saw last and calls apply() only on a
 * difference. A range that fails checks the box, and that change comes back through follow().
 */
#include "monitor/axis_range_binding.h"

#include <optional>

#include "controls/control.h"
#include "monitor/chart_model.h"
#include "params/number_text.h"

namespace vkc {

AxisRangeBinding::AxisRangeBinding(Control& autoScale, Control& minimum, Control& maximum, ChartModel& chart,
                                   int axis, const NumberText& numbers)
    : autoScale_(autoScale),
      minimum_(minimum),
      maximum_(maximum),
      chart_(chart),
      axis_(axis),
      numbers_(numbers),
      seenChecked_(autoScale.checked()),
      seenMinimum_(minimum.text()),
      seenMaximum_(maximum.text()) {
  for (Control* control : {&autoScale_, &minimum_, &maximum_}) {
    QObject::connect(control, &Control::changed, &connections_, [this] { follow(); });
  }
}

void AxisRangeBinding::follow() {
  if (autoScale_.checked() == seenChecked_ && minimum_.text() == seenMinimum_ && maximum_.text() == seenMaximum_) {
    return;
  }
  // Stored before apply(), which may check the box and so re-enter here: the inner call has to
  // find the box different from what was seen.
  seenChecked_ = autoScale_.checked();
  seenMinimum_ = minimum_.text();
  seenMaximum_ = maximum_.text();
  apply();
}

void AxisRangeBinding::apply() {
  std::optional<double> maximum;
  std::optional<double> minimum;
  if (!autoScale_.checked()) {
    maximum = numbers_.toDouble(maximum_.text());
    minimum = numbers_.toDouble(minimum_.text());
    // Equal limits fail too: 5 and 5 leave no span.
    if (!maximum || !minimum || *minimum >= *maximum) {
      // "Min and Max failure": back to automatic. Checking the box runs this handler once
      // more, with the box checked.
      maximum.reset();
      minimum.reset();
      autoScale_.setChecked(true);
    }
  }
  chart_.setAxisMaximum(axis_, maximum);
  chart_.setAxisMinimum(axis_, minimum);
}

}  // namespace vkc
