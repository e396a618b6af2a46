// The word-wise CRC-32: the known check value, the lookup-table examples, and chaining.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "link/crc32_words.h"

namespace vkc {
namespace {

// CRC-32/MPEG-2 one byte at a time, bit by bit: the textbook form, to hold the table-driven
// word step against.
std::uint32_t bitwiseByte(std::uint32_t crc, std::uint8_t byte) {
  crc ^= static_cast<std::uint32_t>(byte) << 24;
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  return crc;
}

TEST(Crc32Words, IsCrc32Mpeg2FedWithTheBytesOfEachWordMostSignificantFirst) {
  std::uint32_t check = kCRC32Start;
  for (char c : std::string_view("123456789")) check = bitwiseByte(check, static_cast<std::uint8_t>(c));
  ASSERT_EQ(check, 0x0376E6E7u);  // the catalogued check value of CRC-32/MPEG-2

  const std::uint32_t words[] = {0x00000000u, 0xFFFFFFFFu, 0x80000000u, 0x00000001u,
                                 0x31323334u, 0x35363738u, 0x12345678u, 0xDEADBEEFu};
  for (std::uint32_t start : {kCRC32Start, 0u, 0x0376E6E7u}) {
    for (std::uint32_t w : words) {
      std::uint32_t expected = start;
      for (int shift = 24; shift >= 0; shift -= 8) expected = bitwiseByte(expected, static_cast<std::uint8_t>(w >> shift));
      EXPECT_EQ(CRC32Calc(start, w), expected) << std::hex << start << " " << w;
    }
  }
}

TEST(Crc32Words, LookupTableExamples) {
  struct Case {
    const char* table;
    std::vector<std::uint32_t> words;  // the records before the end record, word 0 then word 1
    std::uint32_t crc;
  } cases[] = {
      {"WAIT;TIME;1000", {0x00000105u, 0x000003E8u}, 0x8A9FC63Du},
      {"TILL_TEMP_STABLE;;", {0x00000008u, 0x00000000u}, 0x28EDBC5Fu},
      {"only the end record", {}, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(CRC32CalcOver(c.words), c.crc) << c.table;
}

TEST(Crc32Words, ChainsAcrossCalls) {
  const std::vector<std::uint32_t> words = {0x00020014u, 0x00000001u, 0x3FC00000u, '4', '4', '7', '1', 512u, 53u};
  std::uint32_t stepwise = kCRC32Start;
  for (std::uint32_t w : words) stepwise = CRC32Calc(stepwise, w);
  EXPECT_EQ(CRC32CalcOver(words), stepwise);
  const std::span<const std::uint32_t> all(words);
  EXPECT_EQ(CRC32CalcOver(all.subspan(3), CRC32CalcOver(all.first(3))), stepwise);
  EXPECT_NE(CRC32CalcOver(all.first(8)), stepwise);  // every word counts
}

}  // namespace
}  // namespace vkc
