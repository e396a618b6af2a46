#pragma once
// The "Control" page in the window: its five buttons raise their requests, which the cycle
// serves in the control-page slot, also while service communication is switched off.

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class ControlPage;

class ControlPageFeature : public Feature {
 public:
  explicit ControlPageFeature(FeatureContext& context);
  ~ControlPageFeature() override;

 private:
  std::unique_ptr<ControlPage> page_;
};

}  // namespace vkc
