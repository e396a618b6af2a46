// libFuzzer harness: check_DisplayString over any bytes never reads outside the text (the
// input is copied into a buffer of exactly its size, so AddressSanitizer sees an overrun), and
// its verdict depends only on the text it is given.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "params/display_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1024) return -1;
  const auto text = std::make_unique<char[]>(size);
  std::memcpy(text.get(), data, size);
  const bool broken = vkc::check_DisplayString(text.get(), size);
  // The controller's own error texts always pass.
  if (size >= 8 && (std::memcmp(text.get(), "{ERRMSG}", 8) == 0 || std::memcmp(text.get(), "{ERRINF}", 8) == 0) && broken) {
    __builtin_trap();
  }
  // Text without an opening bracket has no field to break.
  if (std::memchr(text.get(), '{', size) == nullptr && broken) __builtin_trap();
  // The same text in a larger buffer gets the same verdict: nothing past the length counts.
  const auto padded = std::make_unique<char[]>(size + 4);
  std::memcpy(padded.get(), data, size);
  std::memcpy(padded.get() + size, ";1}{", 4);
  if (vkc::check_DisplayString(padded.get(), size) != broken) __builtin_trap();
  return 0;
}
