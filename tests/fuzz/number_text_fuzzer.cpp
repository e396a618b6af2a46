// libFuzzer harness: the number texts in several locales (".", ",", right-to-left with its own
// digits, one with its own exponent sign). Any text read as a number gives a finite value of
// its type; every number the module writes it reads back: integers exactly, general and fixed
// formats to their precision.

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "params/number_text.h"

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
  }
  return 0;
}
