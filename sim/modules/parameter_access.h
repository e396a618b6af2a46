#pragma once
// Shared by the parameter and ZrCom modules: reading, limit answers, and writes with the
// side effects a write has on the device.

#include "sim/dispatcher.h"

namespace vkc::sim {

std::uint8_t errorFor(ParStatus status);
// "?PL"/"?VL" layout: type (2), minimum (8), maximum (8).
std::string limitsReply(const ParDef& def);
// Writes a value by the protocol and applies its side effects (address change, self test,
// filter reset, flash write).
ParStatus writeParameter(Device& device, std::uint32_t id, unsigned instance, std::uint32_t word);

}  // namespace vkc::sim
