#pragma once
// The hardware-dependent measurement settings in the window: the ADC variant is read at every
// service connection, before the limits and values, so that the current-source rows show
// their texts; "Load Settings" copies the chosen sensor configuration into both channels.

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class ExpertDefaults;

class ExpertDefaultsFeature : public Feature {
 public:
  explicit ExpertDefaultsFeature(FeatureContext& context);
  ~ExpertDefaultsFeature() override;

 private:
  std::unique_ptr<ExpertDefaults> defaults_;
};

}  // namespace vkc
