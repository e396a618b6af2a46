#include "params/number_text.h"

#include <cfloat>
#include <cmath>

namespace vkc {
namespace {

QLocale withNumberOptions(QLocale locale) {
  locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return locale;
}

}  // namespace

NumberText::NumberText() : NumberText(QLocale()) {}

NumberText::NumberText(const QLocale& locale) : locale_(withNumberOptions(locale)) {}

NumberText NumberText::invariant() { return NumberText(QLocale::c()); }

QString NumberText::general(double value) const { return locale_.toString(value, 'G', kDoubleDigits); }

QString NumberText::generalFloat(float value) const {
  return locale_.toString(static_cast<double>(value), 'G', kFloatDigits);
}

QString NumberText::fixed(double value, int decimals) const { return locale_.toString(value, 'f', decimals); }

QString NumberText::show(double value, int decimals) const {
  return decimals < 0 ? general(value) : fixed(value, decimals);
}

QString NumberText::showFloat(float value, int decimals) const {
  return decimals < 0 ? generalFloat(value) : fixed(static_cast<double>(value), decimals);
}

QString NumberText::integer(std::int64_t value) const { return locale_.toString(static_cast<qlonglong>(value)); }

std::optional<double> NumberText::toDouble(const QString& text) const {
  bool ok = false;
  const double value = locale_.toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<float> NumberText::toFloat(const QString& text) const {
  const std::optional<double> value = toDouble(text);
  if (!value || std::fabs(*value) > static_cast<double>(FLT_MAX)) return std::nullopt;
  return static_cast<float>(*value);
}

std::optional<std::int32_t> NumberText::toInt32(const QString& text) const {
  bool ok = false;
  const int value = locale_.toInt(text.trimmed(), &ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> NumberText::toUInt32(const QString& text) const {
  bool ok = false;
  const uint value = locale_.toUInt(text.trimmed(), &ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace vkc
