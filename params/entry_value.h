#pragma once
// What a typed entry of a numeric row means to the controller: the value word to send (a
// float's bit pattern or a signed integer), by the parameter's type and limits. Writing and
// the settings dump share it; they differ only in how an integer entry is rounded.

#include <QString>

#include <cstdint>
#include <optional>

#include "params/par_limits.h"

namespace vkc {

class NumberText;

enum class IntegerRounding {
  NearestEven,  // writing: 2.5 -> 2, 3.5 -> 4
  TowardZero,   // the settings dump and the validation: 3.9 -> 3
};

struct EntryValue {
  std::uint32_t word = 0;  // limited to the parameter's minimum and maximum
  bool isFloat = false;
  float floatValue = 0;          // float parameters: the value sent
  std::int32_t intValue = 0;     // integer parameters: the device value sent
};

// A float entry, nothing when the text is no number within the float range.
std::optional<float> floatEntry(const QString& text, const NumberText& numbers);
// `entry / factor` as the decimals mean it: a quotient within 1e-9 (relative) of an integer or
// a half is that integer or half, so 0.3 / 0.1 is 3 and 5.10 / 0.01 is 510, not a hair below.
double decimalQuotient(double entry, double factor);
// An integer entry divided by the row's factor (`decimalQuotient`), nothing when the text is no number or the
// result lies outside the signed 32-bit range.
std::optional<std::int32_t> integerEntry(const QString& text, double factor, IntegerRounding rounding,
                                         const NumberText& numbers);

// The limited value of an entry; nothing when the text does not parse. The limits must be of
// a valid type.
std::optional<EntryValue> entryValue(const QString& text, const sParLimits& limits, double factor,
                                     IntegerRounding rounding, const NumberText& numbers);

}  // namespace vkc
