/*
 * Hooks two steps into the cycle: one shows the device state, the other sends the reset that a
 * button click has asked for through a request flag.
 */
#include "app/device_state_feature.h"

#include "app/state_display.h"
#include "link/request_layer.h"
#include "params/parameter_engine.h"

namespace vkc {

DeviceStateFeature::DeviceStateFeature(FeatureContext& context)
    : context_(context), label_DriverStatus_(context.control("label_DriverStatus")) {
  context.cycle.add(CycleSlot::SetStateInfo, [this] { showState(); });
  context.cycle.add(CycleSlot::ResetTheDevice, [this] { ResetTheDevice(); });
  context.raiseOnClick("button_Reset", &RequestFlags::gbButton_Reset);
}

void DeviceStateFeature::showState() {
  const DeviceStatusReader readStatus = [this]() -> std::optional<int> {
    std::uint8_t status = 0;
    // A true result means the read failed; it becomes an empty optional, so a failure cannot pass
    // for status 0.
    if (context_.params.access().GetDeviceStatus(status)) return std::nullopt;
    return status;
  };
  SetStateInfo(context_.link, readStatus, label_DriverStatus_);
}

void DeviceStateFeature::ResetTheDevice() {
  if (context_.requests.Service_Set(0, 2, "RS") != kSetSuccess) context_.requests.CommError();
}

}  // namespace vkc
