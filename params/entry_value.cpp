#include "params/entry_value.h"

#include <cmath>

#include "params/number_text.h"

namespace vkc {
namespace {

// Far above the error of one binary division (a few 1e-16), far below any step a typed decimal
// can mean on a device value that fits 32 bits.
constexpr double kDecimalTolerance = 1e-9;

}  // namespace

double decimalQuotient(double entry, double factor) {
  const double quotient = entry / factor;
  // Neither the typed decimal nor the factor is exact in binary (0.3 / 0.1 gives
  // 2.9999999999999996), so a quotient that lies next to an integer or a half is taken as that
  // value; cutting or rounding then acts on what the user wrote.
  const double half = std::nearbyint(quotient * 2) / 2;
  if (std::abs(quotient - half) <= kDecimalTolerance * std::abs(quotient)) return half;
  return quotient;
}

std::optional<float> floatEntry(const QString& text, const NumberText& numbers) { return numbers.toFloat(text); }

std::optional<std::int32_t> integerEntry(const QString& text, double factor, IntegerRounding rounding,
                                         const NumberText& numbers) {
  const std::optional<double> parsed = numbers.toDouble(text);
  if (!parsed) return std::nullopt;
  const double scaled = decimalQuotient(*parsed, factor);
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const double whole = rounding == IntegerRounding::NearestEven ? std::nearbyint(scaled) : std::trunc(scaled);
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(whole);
}

std::optional<EntryValue> entryValue(const QString& text, const sParLimits& limits, double factor,
                                     IntegerRounding rounding, const NumberText& numbers) {
  EntryValue result;
  if (limits.isFloat()) {
    std::optional<float> value = floatEntry(text, numbers);
    if (!value) return std::nullopt;
    if (*value > limits.maxFloat()) *value = limits.maxFloat();
    if (*value < limits.minFloat()) *value = limits.minFloat();
    result.isFloat = true;
    result.floatValue = *value;
    result.word = sParLimits::floatToWord(*value);
    return result;
  }
  std::optional<std::int32_t> value = integerEntry(text, factor, rounding, numbers);
  if (!value) return std::nullopt;
  if (*value > limits.maxInt()) *value = limits.maxInt();
  if (*value < limits.minInt()) *value = limits.minInt();
  result.intValue = *value;
  result.word = static_cast<std::uint32_t>(*value);
  return result;
}

}  // namespace vkc
