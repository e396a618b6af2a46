/*
 * Draws a snapshot of the recorder cache on request and keeps it until another load finds points.
 * The constructor ties the check boxes and axis fields to the chart model, and the load button
 * merely raises a request flag. FastGraph_Run picks that flag up in the cycle and calls load(),
 * which copies the samples into the model. Series numbers tie the parts together: the description,
 * the check box names and the channel table must keep the same order.
 */
#include "recorder/fast_chart.h"

#include <array>

#include "controls/control.h"
#include "feature/feature_context.h"
#include "monitor/monitor_chart.h"

namespace vkc {
namespace {

// Recorder channel (0-based) of each series, in series order.
constexpr std::array<int, 6> kChannelOfSeries = {0, 3, 1, 4, 2, 5};

}  // namespace

// Built at the first call and shared afterwards; the returned reference stays valid until the
// program ends.
const ChartDescription& fastChartDescription() {
  static const ChartDescription description{
      measurementAxes(),
      {
          {QStringLiteral("Series1"), kTemperatureAxis, QColor(0, 0, 255), 2, QStringLiteral("CH1 Object Temp")},
          {QStringLiteral("Series2"), kTemperatureAxis, QColor(255, 0, 0), 2, QStringLiteral("CH2 Object Temp")},
          {QStringLiteral("Series3"), kCurrentAxis, QColor(0, 0, 255), 1, QStringLiteral("CH1 Current")},
          {QStringLiteral("Series4"), kCurrentAxis, QColor(255, 0, 0), 1, QStringLiteral("CH2 Current")},
          {QStringLiteral("Series5"), kControlVariableAxis, QColor(255, 128, 0), 1, QStringLiteral("CH1 Control Var")},
          {QStringLiteral("Series6"), kControlVariableAxis, QColor(0, 128, 0), 1, QStringLiteral("CH2 Control Var")},
      },
      // A snapshot may span hours; the hour keeps two labels an hour apart from reading alike.
      QStringLiteral("[hh:mm:ss.fff]"),
      QStringLiteral("HH:mm:ss.zzz"),
      1,
      true,
  };
  return description;
}

FastChart::FastChart(FeatureContext& context, const RecorderCache& cache)
    : cache_(cache),
      flags_(context.flags),
      comboBox_FastChartNrOfPoints_(context.control("comboBox_FastChartNrOfPoints")),
      model_(fastChartDescription()) {
  model_.attachTo(context.control("chart2"));
  const char* boxes[] = {"checkBox_FastChart_ObjTemp1", "checkBox_FastChart_ObjTemp2", "checkBox_FastChart_Current1",
                         "checkBox_FastChart_Current2", "checkBox_FastChart_CtrlV1",   "checkBox_FastChart_CtrlV2"};
  // Each series first takes the present state of its box, since the signal reports later changes
  // only.
  for (int series = 0; series < 6; ++series) {
    Control& box = context.control(boxes[series]);
    model_.setSeriesEnabled(series, box.checked());
    // The captured reference names the control itself, so it outlives this pass of the loop, while
    // the series number is copied. connections_ is the last member and therefore destroyed first,
    // which ends these calls before model_ goes.
    QObject::connect(&box, &Control::changed, &connections_,
                     [this, &box, series] { model_.setSeriesEnabled(series, box.checked()); });
  }
  const struct {
    const char* autoScale;
    const char* minimum;
    const char* maximum;
    int axis;
  } axes[] = {
      {"checkBox_FastChart_ObjT_AutoScale", "textBox_FastChart_ObjT_Min", "textBox_FastChart_ObjT_Max",
       kTemperatureAxis},
      {"checkBox_FastChart_Current_AutoScale", "textBox_FastChart_Current_Min", "textBox_FastChart_Current_Max",
       kCurrentAxis},
      {"checkBox_FastChart_CtrlV_AutoScale", "textBox_FastChart_CtrlV_Min", "textBox_FastChart_CtrlV_Max",
       kControlVariableAxis},
  };
  for (const auto& axis : axes) {
    // Held by pointer, so a binding keeps its address when the vector grows.
    axes_.push_back(std::make_unique<AxisRangeBinding>(context.control(axis.autoScale), context.control(axis.minimum),
                                                       context.control(axis.maximum), model_, axis.axis, numbers_));
  }
  context.raiseOnClick("button_FastChartLoadData", &RequestFlags::bgButton_FastChart_GetData);
  context.cycle.add(CycleSlot::FastGraph_Run, [this] { FastGraph_Run(); });
}

void FastChart::FastGraph_Run() {
  if (!flags_.bgButton_FastChart_GetData) return;
  // Lowered before loading, so one request leads to one load even when the cache has nothing to
  // give.
  flags_.bgButton_FastChart_GetData = false;
  load();
}

void FastChart::load() {
  // An unreadable or negative selection counts as 0 points.
  const int wanted = std::max(numbers_.toInt32(comboBox_FastChartNrOfPoints_.selectedItem()).value_or(0), 0);
  // The cache cannot supply more than it holds: a selection of 20000 gets room for 11000 pointers.
  std::vector<const sDSO_CachePoint*> points(static_cast<std::size_t>(std::min(wanted, kDsoCacheSize)));
  const int n = cache_.DSO_GetNewestData(points, wanted);
  // Returns before anything is cleared, so the earlier snapshot stays on the chart.
  if (n == 0) return;
  model_.setViewSize(std::nullopt);
  model_.setViewStart(0.0);
  model_.clear();
  std::array<float, 6> values{};
  for (int i = 0; i < n; ++i) {
    const sDSO_CachePoint& p = *points[static_cast<std::size_t>(i)];
    // Puts recorder channels into series order: series index 1 takes Value[3], the CH2 object
    // temperature, and index 2 takes Value[1], the CH1 current.
    for (std::size_t s = 0; s < values.size(); ++s) values[s] = p.Value[static_cast<std::size_t>(kChannelOfSeries[s])];
    // Points arrive oldest first, so samples are appended in time order.
    model_.appendSample(p.PointTime, values);
  }
}

}  // namespace vkc
