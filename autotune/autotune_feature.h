#pragma once
// The "Auto Tuning" page: the controller's PID tuning started, cancelled and followed every
// cycle, and its results taken over into the channel's controller settings.

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class AutoTuning;

class AutoTuneFeature : public Feature {
 public:
  explicit AutoTuneFeature(FeatureContext& context);
  ~AutoTuneFeature() override;

 private:
  std::unique_ptr<AutoTuning> tuning_;
};

}  // namespace vkc
