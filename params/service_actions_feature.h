#pragma once
// The service actions in the window: "Read Config" and "Write Config" (with the rack question
// first), the bottom strip's summary values, the flash status, and the self-test and
// sink-filter triggers that the sweep's closing steps serve.

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class ServiceActions;

class ServiceActionsFeature : public Feature {
 public:
  explicit ServiceActionsFeature(FeatureContext& context);
  ~ServiceActionsFeature() override;

 private:
  std::unique_ptr<ServiceActions> actions_;
};

}  // namespace vkc
