#pragma once
// The type and limits of one parameter instance, as the controller reports them.

#include <cstdint>
#include <cstring>

namespace vkc {

inline constexpr std::uint8_t kParTypeFloat = 0;
inline constexpr std::uint8_t kParTypeInteger = 1;
inline constexpr std::uint8_t kParTypeInvalid = 255;

struct sParLimits {
  // 0 float, 1 integer; anything else (255: not read, or the read failed) is invalid.
  std::uint8_t Type = kParTypeInvalid;
  // Value words, read as float or integer according to Type.
  std::uint32_t Min = 0;
  std::uint32_t Max = 0;

  bool isFloat() const { return Type == kParTypeFloat; }
  bool isInteger() const { return Type == kParTypeInteger; }
  float minFloat() const { return wordToFloat(Min); }
  float maxFloat() const { return wordToFloat(Max); }
  std::int32_t minInt() const { return static_cast<std::int32_t>(Min); }
  std::int32_t maxInt() const { return static_cast<std::int32_t>(Max); }

  static float wordToFloat(std::uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
  }
  static std::uint32_t floatToWord(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
  }
};

}  // namespace vkc
