/*
 * Samples the values behind eight labels on a timer and feeds them to a chart model, one
 * timestamped point for all series at a time. The constructor wires the check boxes, axis range
 * fields, Set button and timer to the model, then applies the window length. A timer tick appends
 * a sample, runs a one-time display setup once the chart page is showing, trims old points and
 * finally moves the view. Series are known only by index, so the source labels, the temperature
 * test, the chart description and the check box bindings must agree on one order.
 */
#include "monitor/monitor_chart.h"

#include <cmath>
#include <limits>

#include "controls/control.h"
#include "feature/feature_context.h"
#include "link/link_state.h"
#include "monitor/monitor_clock.h"
#include "params/number_text.h"
#include "params/parameter_engine.h"

namespace vkc {
namespace {

const QColor kBlue{0, 0, 255};
const QColor kRed{255, 0, 0};
const QColor kOrange{255, 128, 0};
const QColor kGreen{0, 128, 0};

// The labels each series samples, by series index.
constexpr std::array<const char*, MonitorChart::kSeriesCount> kSourceLabels = {
    "label_PAR_OBJ1_TEMPERATURE",   "label_PAR_OBJ2_TEMPERATURE",  "label_PAR_TEC1_Act_I",
    "label_PAR_TEC2_Act_I",         "label_PAR_TEMP1_CTRL_VAR",    "label_PAR_TEMP2_CTRL_VAR",
    "label_PAR_TEMP1_NOM_RAMP_NOM", "label_PAR_TEMP2_NOM_RAMP_NOM"};

// Series 0 and 1 are the measured and 6 and 7 the target temperatures of the two channels. Only
// these are clamped when sampled; currents and control variables (2 to 5) pass as read.
constexpr bool isTemperature(std::size_t series) { return series == 0 || series == 1 || series == 6 || series == 7; }

}  // namespace

// The position in this list is the index that MeasurementAxis names, so entries can be reordered
// only together with that enum.
const std::vector<ChartAxisSpec>& measurementAxes() {
  // The least spans keep a steady value's noise (a few thousandths of a degree, milliamperes,
  // hundredths of a percent) a thin line rather than a zigzag across the whole height.
  static const std::vector<ChartAxisSpec> axes{
      {0, AxisSide::Primary, QStringLiteral("Object Temperature [°C]"), true, QStringLiteral("°C"), 0.5},
      {1, AxisSide::Primary, QStringLiteral("Current [A]"), true, QStringLiteral("A"), 0.1},
      {1, AxisSide::Secondary, QStringLiteral("[%]"), false, QStringLiteral("%"), 1.0},
  };
  return axes;
}

const ChartDescription& monitorChartDescription() {
  // Series are addressed by position from 0 while their names count from 1: index 6 is Series7,
  // the target temperature of channel 1.
  static const ChartDescription description{
      measurementAxes(),
      {
          {QStringLiteral("Series1"), kTemperatureAxis, kBlue, 2, QStringLiteral("CH1 Object Temp")},
          {QStringLiteral("Series2"), kTemperatureAxis, kRed, 2, QStringLiteral("CH2 Object Temp")},
          {QStringLiteral("Series3"), kCurrentAxis, kBlue, 1, QStringLiteral("CH1 Current")},
          {QStringLiteral("Series4"), kCurrentAxis, kRed, 1, QStringLiteral("CH2 Current")},
          {QStringLiteral("Series5"), kControlVariableAxis, kOrange, 1, QStringLiteral("CH1 Control Var")},
          {QStringLiteral("Series6"), kControlVariableAxis, kGreen, 1, QStringLiteral("CH2 Control Var")},
          {QStringLiteral("Series7"), kTemperatureAxis, kBlue, 1, QStringLiteral("CH1 Target Temp"), true},
          {QStringLiteral("Series8"), kTemperatureAxis, kRed, 1, QStringLiteral("CH2 Target Temp"), true},
      },
      QStringLiteral("Time [hh:mm]"),
      QStringLiteral("HH:mm"),
      60 * 1000,
  };
  return description;
}

MonitorChart::MonitorChart(FeatureContext& context, const MonitorClock& clock)
    : link_(context.link),
      numbers_(context.params.numbers()),
      clock_(clock),
      model_(monitorChartDescription()),
      form_(context.control("Form1")),
      tabControl1_(context.control("tabControl1")),
      textBox_Chart_Temp_NrOfPoints_(context.control("textBox_Chart_Temp_NrOfPoints")),
      checkBox_Chart_Temp_AutoScroll_(context.control("checkBox_Chart_Temp_AutoScroll")),
      checkBox_Chart_ObjTemp1_(context.control("checkBox_Chart_ObjTemp1")),
      checkBox_Chart_ObjTemp2_(context.control("checkBox_Chart_ObjTemp2")),
      checkBox_Chart_Current1_(context.control("checkBox_Chart_Current1")),
      checkBox_Chart_Current2_(context.control("checkBox_Chart_Current2")),
      checkBox_Chart_CtrVar1_(context.control("checkBox_Chart_CtrVar1")),
      checkBox_Chart_CtrVar2_(context.control("checkBox_Chart_CtrVar2")) {
  // The labels are looked up by name once and kept as pointers, so they must outlive the chart.
  for (std::size_t series = 0; series < sources_.size(); ++series) {
    sources_[series] = &context.control(kSourceLabels[series]);
  }
  model_.attachTo(context.control("chart1"));

  // Each object-temperature box switches the measured and the ramped target temperature.
  bindSeriesBox(checkBox_Chart_ObjTemp1_, {0, 6});
  bindSeriesBox(checkBox_Chart_ObjTemp2_, {1, 7});
  bindSeriesBox(checkBox_Chart_Current1_, {2});
  bindSeriesBox(checkBox_Chart_Current2_, {3});
  bindSeriesBox(checkBox_Chart_CtrVar1_, {4});
  bindSeriesBox(checkBox_Chart_CtrVar2_, {5});

  const struct {
    const char* autoScale;
    const char* minimum;
    const char* maximum;
    int axis;
  } axes[] = {
      {"checkBox_Chart_Temp_Left_AutoScale", "textBox_Chart_Temp_Left_Min", "textBox_Chart_Temp_Left_Max",
       kTemperatureAxis},
      {"checkBox_Chart_Aux_Left_AutoScale", "textBox_Chart_Aux_Left_Min", "textBox_Chart_Aux_Left_Max", kCurrentAxis},
      {"checkBox_Chart_Aux_Right_AutoScale", "textBox_Chart_Aux_Right_Min", "textBox_Chart_Aux_Right_Max",
       kControlVariableAxis},
  };
  for (const auto& axis : axes) {
    axes_.push_back(std::make_unique<AxisRangeBinding>(context.control(axis.autoScale), context.control(axis.minimum),
                                                       context.control(axis.maximum), model_, axis.axis, numbers_));
  }

  Control& setButton = context.control("button_Chart_Temp_Set");
  QObject::connect(&setButton, &Control::clicked, &connections_, [this] { Chart_Temp_Set(); });
  context.timers.bind(context.control("timer_ChartRun"), [this] { GraphFunctions_Run(); });
  // Applies the window length without waiting for a click on the Set button.
  ChartInit();
}

void MonitorChart::bindSeriesBox(Control& box, std::vector<int> series) {
  // The index list is copied into the handler because the argument is gone by the time a box
  // changes. connections_ is the receiver and the last member declared, so it is destroyed first
  // and drops these handlers while the model still exists.
  QObject::connect(&box, &Control::changed, &connections_, [this, &box, series] {
    for (int s : series) model_.setSeriesEnabled(s, box.checked());
  });
}

float MonitorChart::LimitTempRange(float value) {
  if (value > kTempMax) return kTempMax;
  if (value < kTempMin) return kTempMin;
  return value;
}

bool MonitorChart::keepWithinBound(ChartModel& model) {
  if (model.pointCount() <= kMaxPoints) return false;
  // With 50401 points, 7201 are removed and 43200 stay. The next cut then comes 7201 samples
  // later, about an hour at 120 samples a minute.
  model.removeOldest(model.pointCount() - kCutPoints);
  model.requestRescale();
  return true;
}

void MonitorChart::Chart_Temp_Set() {
  float minutes = numbers_.toFloat(textBox_Chart_Temp_NrOfPoints_.text()).value_or(kDefaultMinutes);
  // A window of no length cannot show anything.
  if (!(minutes > 0.0F)) minutes = kDefaultMinutes;
  // The view is measured in samples, not in time: 10 minutes become 1200. The negated test above
  // also catches NaN, which a plain "minutes <= 0" would let through.
  model_.setViewSize(static_cast<double>(minutes) * kSamplesPerMinute);
}

bool MonitorChart::chartOnScreen() const {
  // Both tests are needed, since the chart tab can stay selected while the form itself is hidden.
  return form_.visible() && tabControl1_.selectedItem() == QLatin1String("tabPage_Chart");
}

void MonitorChart::GraphFunctions_Run() {
  const std::int64_t time = clock_.now().toMSecsSinceEpoch();
  std::array<float, kSeriesCount> values;
  // NaN marks a gap. Because all values start that way, a text that does not convert empties only
  // its own series, and a lost link empties all of them while the sample still gets its place in
  // time.
  values.fill(std::numeric_limits<float>::quiet_NaN());
  if (link_.gbServiceComOK) {
    for (std::size_t series = 0; series < values.size(); ++series) {
      const std::optional<float> value = numbers_.toFloat(sources_[series]->tag());
      if (!value) continue;
      values[series] = isTemperature(series) ? LimitTempRange(*value) : *value;
    }
  }
  model_.appendSample(time, values);

  // The counter goes from 0 to 1 once and is not set back here, so later visits to the page keep
  // the user's choice of series.
  if (CntStartDisable_ == 0 && chartOnScreen()) firstShowing();

  keepWithinBound(model_);

  // The count is taken after the trim, since removing old points shifts the indices. With 1500
  // points and a window of 1200 the view starts at 300; with fewer points than the window it stays
  // where it is.
  const double count = static_cast<double>(model_.pointCount());
  const std::optional<double> window = model_.viewSize();
  if (checkBox_Chart_Temp_AutoScroll_.checked() && window && count >= *window) model_.setViewStart(count - *window);
}

void MonitorChart::firstShowing() {
  CntStartDisable_ = 1;
  for (Control* box : {&checkBox_Chart_ObjTemp1_, &checkBox_Chart_ObjTemp2_, &checkBox_Chart_Current1_,
                       &checkBox_Chart_Current2_, &checkBox_Chart_CtrVar1_, &checkBox_Chart_CtrVar2_}) {
    box->setEnabled(true);
  }
  // From now on only channel 1's temperatures and current are drawn until the user asks for more.
  for (Control* box : {&checkBox_Chart_ObjTemp2_, &checkBox_Chart_Current2_, &checkBox_Chart_CtrVar1_,
                       &checkBox_Chart_CtrVar2_}) {
    // The temperature and current boxes of channel 1 keep their state. A box that reports its
    // change goes through the handler of bindSeriesBox, so clearing ObjTemp2 hides series 1 and 7
    // together.
    box->setChecked(false);
  }
}

}  // namespace vkc
