#pragma once
// The service actions in the window: "Read Config" and "Write Config" (with the rack question
// first), the bottom strip's summary values, the flash status, and the self-test and
// sink-filter triggers that the sweep's closing steps serve. A person at the window reviews the
// entries before they are written, unless the setting "Review before writing" is off.

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class ServiceActions;
class WriteReview;

class ServiceActionsFeature : public Feature {
 public:
  explicit ServiceActionsFeature(FeatureContext& context);
  ~ServiceActionsFeature() override;

  // The tool's settings key of "Review before writing".
  static constexpr char kReviewBeforeWritingKey[] = "ReviewBeforeWriting";

 private:
  std::unique_ptr<ServiceActions> actions_;
  std::unique_ptr<WriteReview> review_;
};

}  // namespace vkc
