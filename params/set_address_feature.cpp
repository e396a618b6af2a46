/*
 * Builds the broadcast object, hands its step to the connection manager and lets the button raise
 * the request flag which that step consumes.
 */
#include "params/set_address_feature.h"

#include "link/connection_manager.h"
#include "params/set_address_broadcast.h"

namespace vkc {

SetAddressFeature::SetAddressFeature(FeatureContext& context)
    : broadcast_(std::make_unique<SetAddressBroadcast>(context.controls, context.dialogs, context.link, context.usbLink,
                                                       context.flags.gbButton_SetAddressAction)) {
  SetAddressBroadcast* broadcast = broadcast_.get();
  context.connection.setSetAddressFeature([broadcast] { broadcast->SetAddressFeature(); });
  context.raiseOnClick("button_SetAddress_Set", &RequestFlags::gbButton_SetAddressAction);
}

// Deleting through the unique_ptr needs the complete type, which the header only declares.
SetAddressFeature::~SetAddressFeature() = default;

}  // namespace vkc
