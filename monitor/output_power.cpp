/*
 * Multiplies the displayed current and voltage of two channels and writes each product to the
 * channel's power label. The constructor looks up the labels and registers the calculation with
 * the cycle, which then drives it. Nothing is kept between runs, so each result rests on the label
 * texts of that moment.
 */
#include "monitor/output_power.h"

#include "controls/control.h"
#include "feature/feature_context.h"
#include "params/number_text.h"
#include "params/parameter_engine.h"

namespace vkc {

// Texts for 2.5 and 4.25 give 10.625, shown with one decimal. A zero is a number and gives zero
// power, not "NA".
QString actualOutputPowerText(const QString& current, const QString& voltage, const NumberText& numbers) {
  const std::optional<double> amperes = numbers.toDouble(current);
  const std::optional<double> volts = numbers.toDouble(voltage);
  if (!amperes || !volts) return QStringLiteral("NA");
  return numbers.fixed(*amperes * *volts, 1);
}

OutputPower::OutputPower(FeatureContext& context)
    : numbers_(context.params.numbers()),
      channels_{{context.control("label_PAR_TEC1_Act_I"), context.control("label_PAR_TEC1_Act_U"),
                 context.control("label_MonitorCH1ActualOutputPower")},
                {context.control("label_PAR_TEC2_Act_I"), context.control("label_PAR_TEC2_Act_U"),
                 context.control("label_MonitorCH2ActualOutputPower")}} {
  context.cycle.add(CycleSlot::CalculateMonitorCHxActualOutputPower, [this] { CalculateMonitorCHxActualOutputPower(); });
}

void OutputPower::CalculateMonitorCHxActualOutputPower() {
  for (Channel& channel : channels_) {
    channel.power.setText(actualOutputPowerText(channel.current.text(), channel.voltage.text(), numbers_));
  }
}

}  // namespace vkc
