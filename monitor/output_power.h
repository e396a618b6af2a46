#pragma once
// The actual output power of each channel on the monitor page: the product of the displayed
// output current and output voltage, with one decimal, recomputed at the end of every cycle.

#include <QString>

namespace vkc {

class Control;
class FeatureContext;
class NumberText;

// Current × voltage with one decimal ("F1"), or "NA" when either text is not a number.
QString actualOutputPowerText(const QString& current, const QString& voltage, const NumberText& numbers);

class OutputPower {
 public:
  explicit OutputPower(FeatureContext& context);

  void CalculateMonitorCHxActualOutputPower();

 private:
  struct Channel {
    Control& current;
    Control& voltage;
    Control& power;
  };

  const NumberText& numbers_;
  Channel channels_[2];
};

}  // namespace vkc
