/*
 * Checks a display text by scanning for opening brackets and testing the field behind each one.
 * readItems counts the leading items, then the checker tests that count, the digit limits and the
 * closing bracket. The first broken rule ends the scan with true.
 */
#include "params/display_string.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace vkc {
namespace {

// The controller only looks this far for a field's closing bracket.
constexpr std::size_t kLastBracketPosition = 99;
constexpr int kMaxFractionalDigits = 6;
constexpr int kMaxDigits = 13;

struct FieldItems {
  int count = 0;
  std::uint64_t numbers[5] = {};
};

// Reads "number;number;number;number;number;c" after an opening bracket, as far as it
// matches: the count says how many items were read.
FieldItems readItems(const char* text, std::size_t length, std::size_t pos) {
  FieldItems items;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) {
      if (pos >= length || text[pos] != ';') return items;
      ++pos;
    }
    while (pos < length && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= length || text[pos] < '0' || text[pos] > '9') return items;
    std::uint64_t value = 0;
    while (pos < length && text[pos] >= '0' && text[pos] <= '9') {
      // Growth stops once the value exceeds 32 bits, so long digit runs cannot overflow and still
      // fail the limit checks.
      value = value > std::numeric_limits<std::uint32_t>::max() ? value : value * 10 + (text[pos] - '0');
      ++pos;
    }
    items.numbers[i] = value;
    items.count = i + 1;
  }
  if (pos < length && text[pos] == ';' && pos + 1 < length) items.count = 6;
  return items;
}

}  // namespace

bool check_DisplayString(const char* text, std::size_t length) {
  if (length >= 8 && (std::memcmp(text, "{ERRMSG}", 8) == 0 || std::memcmp(text, "{ERRINF}", 8) == 0)) return false;

  std::size_t pos = 0;
  while (pos < length) {
    if (text[pos] != '{') {
      ++pos;
      continue;
    }
    const std::size_t open = pos;
    const FieldItems items = readItems(text, length, open + 1);
    // "{1000;1;3;6}" counts 4 and "{1000;2;3;6;1;F}" counts 6, while "{1000;1;3;6;1}" counts 5 and
    // is refused.
    if (items.count != 4 && items.count != 6) return true;
    if (items.numbers[2] > kMaxFractionalDigits || items.numbers[3] > kMaxDigits) return true;

    std::size_t close = 0;
    // From position 98 on, no closing bracket is looked for and the scan resumes just after the
    // opening one. Zero can mean "not found" because the search starts at position 2 or later.
    if (open + 2 <= kLastBracketPosition) {
      for (std::size_t q = open + 2; q <= kLastBracketPosition && q < length; ++q) {
        if (text[q] == '{') return true;
        if (text[q] == '}') {
          close = q;
          break;
        }
      }
      if (close == 0) return true;
    }
    pos = close != 0 ? close + 1 : open + 1;
  }
  return false;
}

}  // namespace vkc
