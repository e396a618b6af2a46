#pragma once
// The object-measurement ADC of the simulated hardware. Which converter a device carries
// follows from its device type and hardware version, as on the real family; the converters
// differ in the excitation currents their current-source selections give.

namespace vkc::sim {

enum class AdcVariant { Ads1247_3V, Ads1247_5V, Ads1220 };

// Device types the family does not list get the ADS1220 of the current hardware.
AdcVariant adcVariant(int deviceType, int hardwareVersionTimes100);

// Excitation current in amperes of current-source selection `source` (0 off to 7); 0 outside.
double excitationCurrent(AdcVariant variant, int source);

}  // namespace vkc::sim
