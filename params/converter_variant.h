#pragma once
// The measurement converter of a controller as far as its sensor set-ups differ: the ADC and
// the sink sensor's supply (3 V or 3.3 V).

#include <QString>

#include "params/expert_defaults_table.h"

namespace vkc {

struct ConverterVariant {
  AdcVariant adc = AdcVariant::None;
  bool sinkSupply3V = false;
  bool operator==(const ConverterVariant&) const = default;
};

inline QString converterVariantText(const ConverterVariant& variant) {
  const QString sink = variant.sinkSupply3V ? QStringLiteral("3 V") : QStringLiteral("3.3 V");
  switch (variant.adc) {
    case AdcVariant::ADS1247A3V: return QStringLiteral("ADS1247 3 V, sink supply %1").arg(sink);
    case AdcVariant::ADS1247A5V: return QStringLiteral("ADS1247 5 V, sink supply %1").arg(sink);
    case AdcVariant::ADS1220: return QStringLiteral("ADS1220, sink supply %1").arg(sink);
    case AdcVariant::None: break;
  }
  return QStringLiteral("unknown converter");
}

}  // namespace vkc
