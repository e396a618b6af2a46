/*
 * Two stateless lookups meant to be chained: the first picks the converter, the second uses it to
 * choose the table that turns a selection into amperes.
 */
#include "sim/measurement_adc.h"

namespace vkc::sim {

AdcVariant adcVariant(int deviceType, int hardwareVersionTimes100) {
  switch (deviceType) {
    case 4410:
    case 4411:
    case 4422:
    case 4423: return AdcVariant::Ads1247_3V;
    // Version 299 still gives Ads1247_5V, 300 gives Ads1220.
    case 4415: return hardwareVersionTimes100 >= 300 ? AdcVariant::Ads1220 : AdcVariant::Ads1247_5V;
    default: return AdcVariant::Ads1220;
  }
}

double excitationCurrent(AdcVariant variant, int source) {
  // Selection 3 is 250 uA here but 100 uA on the Ads1220.
  static constexpr double kAds1247[8] = {0, 50e-6, 100e-6, 250e-6, 500e-6, 750e-6, 1000e-6, 1500e-6};
  static constexpr double kAds1220[8] = {0, 10e-6, 50e-6, 100e-6, 250e-6, 500e-6, 1000e-6, 1500e-6};
  if (source < 0 || source > 7) return 0.0;
  return variant == AdcVariant::Ads1220 ? kAds1220[source] : kAds1247[source];
}

}  // namespace vkc::sim
