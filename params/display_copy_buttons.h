#pragma once
// The small "→" buttons beside the display texts: each copies the text the device holds
// (its label) into the box for a new text, so the user can edit it instead of retyping it.

#include "feature/feature_context.h"

namespace vkc {

class DisplayCopyButtons : public Feature {
 public:
  explicit DisplayCopyButtons(FeatureContext& context);
};

}  // namespace vkc
