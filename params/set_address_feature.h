#pragma once
// The set-address broadcast in the window: while the USB link is reserved for address setting,
// the connection manager runs it in every step; its button raises the request.

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class SetAddressBroadcast;

class SetAddressFeature : public Feature {
 public:
  explicit SetAddressFeature(FeatureContext& context);
  ~SetAddressFeature() override;

 private:
  std::unique_ptr<SetAddressBroadcast> broadcast_;
};

}  // namespace vkc
