#pragma once
// The live chart of the "Chart" page: every 500 ms one sample of the object temperatures, ramped
// target temperatures, output currents and control variables of both channels, taken from the
// values the parameter sweep last stored with their labels (only while the service connection
// stands; otherwise the points are empty and the time axis runs on with gaps). Keeps six to
// seven hours, shows a window of a chosen number of minutes that follows the newest sample,
// lets the user hide series and fix the range of each value axis.

#include <QObject>

#include <array>
#include <memory>
#include <vector>

#include "monitor/axis_range_binding.h"
#include "monitor/chart_model.h"

namespace vkc {

class Control;
class FeatureContext;
class MonitorClock;
class NumberText;
struct LinkState;

// The value axes of the charts of measurements, by index: object temperature (upper area),
// current and control variable (lower area, left and right).
enum MeasurementAxis { kTemperatureAxis, kCurrentAxis, kControlVariableAxis };
const std::vector<ChartAxisSpec>& measurementAxes();

// The chart's series and axes, in the fixed order every operation addresses them by.
const ChartDescription& monitorChartDescription();

class MonitorChart {
 public:
  static constexpr int kSeriesCount = 8;
  static constexpr int kSamplePeriodMs = 500;
  static constexpr int kSamplesPerMinute = 120;
  static constexpr float kDefaultMinutes = 10.0F;
  static constexpr std::size_t kMaxPoints = 50400;  // seven hours
  static constexpr std::size_t kCutPoints = 43200;  // six hours
  static constexpr float kTempMin = -273.0F;
  static constexpr float kTempMax = 1000.0F;

  // Attaches to the chart controls and the sampling timer and applies the window length
  // (`ChartInit`).
  MonitorChart(FeatureContext& context, const MonitorClock& clock);

  ChartModel& model() { return model_; }

  void ChartInit() { Chart_Temp_Set(); }
  // Applies the window length typed in minutes; a text that does not convert, or a length of
  // zero or below, gives the ten-minute default.
  void Chart_Temp_Set();
  // Takes one sample.
  void GraphFunctions_Run();
  // The temperature clamp: above 1000 gives 1000, below -273 gives -273, anything else
  // (an empty value too) passes unchanged.
  static float LimitTempRange(float value);
  // Past seven hours every series is cut back to six in one go, so the costly rescale of
  // both areas happens once an hour rather than on every sample. True when it cut.
  static bool keepWithinBound(ChartModel& model);

  int CntStartDisable() const { return CntStartDisable_; }

 private:
  bool chartOnScreen() const;
  // The one-shot step of the first sample taken while the chart is on screen.
  void firstShowing();
  void bindSeriesBox(Control& box, std::vector<int> series);

  const LinkState& link_;
  const NumberText& numbers_;
  const MonitorClock& clock_;
  ChartModel model_;
  std::array<Control*, kSeriesCount> sources_{};
  Control& form_;
  Control& tabControl1_;
  Control& textBox_Chart_Temp_NrOfPoints_;
  Control& checkBox_Chart_Temp_AutoScroll_;
  Control& checkBox_Chart_ObjTemp1_;
  Control& checkBox_Chart_ObjTemp2_;
  Control& checkBox_Chart_Current1_;
  Control& checkBox_Chart_Current2_;
  Control& checkBox_Chart_CtrVar1_;
  Control& checkBox_Chart_CtrVar2_;
  std::vector<std::unique_ptr<AxisRangeBinding>> axes_;
  std::int32_t CntStartDisable_ = 0;
  QObject connections_;
};

}  // namespace vkc
