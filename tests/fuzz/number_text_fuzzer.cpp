// libFuzzer harness: the number texts in several locales (".", ",", right-to-left with its own
// digits, one with its own exponent sign). Any text read as a number gives a finite value of
// its type; every number the module writes it reads back: integers exactly, general and fixed
// formats to their precision. The same text is also typed into a numeric row, as the tool turns
// an entry into the word it sends (limits and factor from the input): the word lies within the
// limits, is the entry's value when that lies within them, and both roundings of an integer
// entry land on the neighbours of the typed value.

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "params/entry_value.h"
#include "params/number_text.h"
#include "params/par_limits.h"

namespace {

using vkc::NumberText;

const std::vector<NumberText>& numberTexts() {
  static const std::vector<NumberText> texts = {
      NumberText::invariant(),
      NumberText(QLocale(QLocale::German, QLocale::Germany)),
      NumberText(QLocale(QLocale::Swedish, QLocale::Sweden)),
      NumberText(QLocale(QLocale::Arabic, QLocale::Egypt)),
      NumberText(QLocale(QLocale::Persian, QLocale::Iran)),
      NumberText(QLocale(QLocale::Hebrew, QLocale::Israel)),
  };
  return texts;
}

bool close(double read, double written, double relative) {
  return std::fabs(read - written) <= relative * std::fabs(written) + 1e-300;
}

void parseAnything(const NumberText& numbers, const QString& text) {
  if (const auto value = numbers.toDouble(text); value && !std::isfinite(*value)) __builtin_trap();
  if (const auto value = numbers.toFloat(text); value && !std::isfinite(*value)) __builtin_trap();
  if (const auto value = numbers.toInt32(text)) {
    // A whole number read as an integer reads the same as a decimal number.
    const auto asDouble = numbers.toDouble(text);
    if (!asDouble || *asDouble != static_cast<double>(*value)) __builtin_trap();
  }
  (void)numbers.toUInt32(text);
}

void roundTrip(const NumberText& numbers, double value, float single, std::int64_t whole, int decimals) {
  if (numbers.toInt32(numbers.integer(static_cast<std::int32_t>(whole))) != static_cast<std::int32_t>(whole)) {
    __builtin_trap();
  }
  // Beyond 1e307 the 15-digit rounding may step over the largest double; the device's
  // values are 32-bit and never come near.
  if (std::isfinite(value) && std::fabs(value) < 1e307) {
    const auto general = numbers.toDouble(numbers.general(value));
    if (!general || !close(*general, value, 1e-14)) __builtin_trap();
    if (std::fabs(value) < 1e15) {
      const auto fixed = numbers.toDouble(numbers.fixed(value, decimals));
      const double tolerance = 0.5 * std::pow(10.0, -decimals) + 4e-16 * std::fabs(value);
      if (!fixed || std::fabs(*fixed - value) > tolerance) __builtin_trap();
    }
  }
  if (std::isfinite(single)) {
    const auto general = numbers.toFloat(numbers.generalFloat(single));
    if (!general || !close(static_cast<double>(*general), static_cast<double>(single), 1e-6)) __builtin_trap();
  }
}

// The factors of the binding table's rows: device units per shown unit.
constexpr double kFactors[] = {1, 0.1, 0.01, 0.001, 0.0001, 10, 1000, 0.5, 0.25};

void typedEntry(const NumberText& numbers, const QString& text, const std::uint8_t* bits) {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::memcpy(&first, bits, sizeof first);
  std::memcpy(&second, bits + 4, sizeof second);
  const double factor = kFactors[bits[13] % std::size(kFactors)];

  // An integer row: limits in order, the entry cut or rounded, then held within them.
  const auto low = static_cast<std::int32_t>(first < second ? first : second);
  const auto high = static_cast<std::int32_t>(first < second ? second : first);
  const vkc::sParLimits integer{vkc::kParTypeInteger, static_cast<std::uint32_t>(std::min(low, high)),
                                static_cast<std::uint32_t>(std::max(low, high))};
  const auto typed = numbers.toDouble(text);
  for (const vkc::IntegerRounding rounding : {vkc::IntegerRounding::NearestEven, vkc::IntegerRounding::TowardZero}) {
    const auto value = vkc::entryValue(text, integer, factor, rounding, numbers);
    if (!value) continue;
    if (!typed) __builtin_trap();  // an entry that became a word was a number
    if (value->isFloat || value->intValue < integer.minInt() || value->intValue > integer.maxInt() ||
        value->word != static_cast<std::uint32_t>(value->intValue)) {
      __builtin_trap();
    }
    const double scaled = vkc::decimalQuotient(*typed, factor);
    if (scaled >= integer.minInt() && scaled <= integer.maxInt()) {
      // Within the limits each rounding lands on a neighbour of the typed value, in its direction.
      const double step = value->intValue - scaled;
      const bool neighbour = rounding == vkc::IntegerRounding::NearestEven
                                 ? std::fabs(step) <= 0.5
                                 : std::fabs(step) < 1 && std::fabs(static_cast<double>(value->intValue)) <= std::fabs(scaled);
      if (!neighbour) __builtin_trap();
    }
    const auto whole = numbers.toInt32(text);
    if (whole && factor == 1 && *whole >= integer.minInt() && *whole <= integer.maxInt() && value->intValue != *whole) {
      __builtin_trap();
    }
  }
  if (typed && !vkc::entryValue(text, integer, factor, vkc::IntegerRounding::TowardZero, numbers)) {
    // Only a value beyond the signed 32-bit range after the factor may be refused.
    const double scaled = vkc::decimalQuotient(*typed, factor);
    if (std::fabs(scaled) < 2147483647.0) __builtin_trap();
  }

  // A float row: finite limits in order; the value sent is the entry's, held within them.
  float a = 0;
  float b = 0;
  std::memcpy(&a, &first, sizeof a);
  std::memcpy(&b, &second, sizeof b);
  if (!std::isfinite(a) || !std::isfinite(b)) return;
  const vkc::sParLimits single{vkc::kParTypeFloat, vkc::sParLimits::floatToWord(std::min(a, b)),
                               vkc::sParLimits::floatToWord(std::max(a, b))};
  const auto value = vkc::entryValue(text, single, factor, vkc::IntegerRounding::NearestEven, numbers);
  const auto typedFloat = numbers.toFloat(text);
  if (value.has_value() != typedFloat.has_value()) __builtin_trap();
  if (!value) return;
  const float expected = std::min(std::max(*typedFloat, single.minFloat()), single.maxFloat());
  if (!value->isFloat || value->word != vkc::sParLimits::floatToWord(value->floatValue) ||
      !(value->floatValue == expected)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256) return -1;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The first bytes also serve as the bit patterns of numbers to write.
  std::uint8_t bits[16] = {};
  std::memcpy(bits, data, size < sizeof bits ? size : sizeof bits);
  double value = 0;
  float single = 0;
  std::int64_t whole = 0;
  std::memcpy(&value, bits, sizeof value);
  std::memcpy(&single, bits + 8, sizeof single);
  std::memcpy(&whole, bits + 4, sizeof whole);
  const int decimals = bits[12] % 7;
  for (const NumberText& numbers : numberTexts()) {
    parseAnything(numbers, text);
    roundTrip(numbers, value, single, whole, decimals);
    typedEntry(numbers, text, bits);
  }
  return 0;
}
