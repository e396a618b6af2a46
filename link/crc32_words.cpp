/*
 * Builds its 256-entry table at compile time, then folds words into the running CRC through it,
 * byte by byte.
 */
#include "link/crc32_words.h"

#include <array>

namespace vkc {
namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;

// The CRC of each possible top byte, so a word takes four look-ups instead of 32 shifts.
constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte << 24;
    // Byte 1 reaches the top bit after seven shifts; the eighth drops it and leaves 0x04C11DB7.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

}  // namespace

std::uint32_t CRC32Calc(std::uint32_t crc, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<std::uint8_t>(word >> shift);
    // The byte leaving the CRC, XORed with the input byte, picks the entry.
    crc = (crc << 8) ^ kTable[static_cast<std::uint8_t>(crc >> 24) ^ byte];
  }
  return crc;
}

std::uint32_t CRC32CalcOver(std::span<const std::uint32_t> words, std::uint32_t crc) {
  // A sequence may be split across calls by passing the result on; an empty one returns `crc`
  // unchanged.
  for (std::uint32_t w : words) crc = CRC32Calc(crc, w);
  return crc;
}

}  // namespace vkc
