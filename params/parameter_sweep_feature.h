#pragma once
// The parameter sweep in the cycle: every entry is validated in every cycle, the live values
// are refreshed while the service connection stands, and a new connection reads all limits,
// then all values (the limits bring the types the values are shown by).

#include "feature/feature_context.h"

namespace vkc {

class ParameterSweepFeature : public Feature {
 public:
  explicit ParameterSweepFeature(FeatureContext& context);
};

}  // namespace vkc
