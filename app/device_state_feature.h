#pragma once
// The device-state indicator of the bottom strip, refreshed in every cycle, and "Reset TEC":
// its click raises the reset request that the cycle serves with `ResetTheDevice`.

#include "feature/feature_context.h"

namespace vkc {

class DeviceStateFeature : public Feature {
 public:
  explicit DeviceStateFeature(FeatureContext& context);

 private:
  void ResetTheDevice();
  void showState();

  FeatureContext& context_;
  Control& label_DriverStatus_;
};

}  // namespace vkc
