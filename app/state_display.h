#pragma once
// The device-state indicator of the bottom strip (`SetStateInfo`).

#include <functional>
#include <optional>

namespace vkc {

class Control;
struct LinkState;

// Reads the controller's state code ("?DS"); nothing when the request failed.
using DeviceStatusReader = std::function<std::optional<int>()>;

// Code 255 stands for "no connection".
void SetStateInfo(const LinkState& link, const DeviceStatusReader& readStatus, Control& label_DriverStatus);

}  // namespace vkc
