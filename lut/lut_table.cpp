/*
 * Turns records into the byte pages of a download and computes the CRC that seals the table. Both
 * work from word0() and word1(), so a change to the packing reaches the bytes and the CRC alike.
 */
#include "lut/lut_table.h"

#include <algorithm>

#include "link/crc32_words.h"

namespace vkc {
namespace {

// Shifting keeps the order independent of the host: 0x12345678 becomes 78 56 34 12.
void putWord(std::uint8_t* out, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, 8> sLUT_Data_Record::bytes() const {
  std::array<std::uint8_t, 8> out{};
  putWord(out.data(), word0());
  putWord(out.data() + 4, word1());
  return out;
}

std::array<std::uint8_t, LutTable::kPageBytes> LutTable::pageBytes(std::uint32_t page) const {
  std::array<std::uint8_t, kPageBytes> out{};
  const std::size_t first = static_cast<std::size_t>(page) * kRecordsPerPage;
  // The loaded count plays no part here, so a last page that is partly used also carries the
  // records after it.
  for (std::size_t i = 0; i < kRecordsPerPage && first + i < kRecords; ++i) {
    const std::array<std::uint8_t, 8> record = LUT_Records[first + i].bytes();
    std::copy(record.begin(), record.end(), out.begin() + static_cast<std::ptrdiff_t>(8 * i));
  }
  return out;
}

std::uint32_t LUT_AddCRC(std::uint32_t crc, const sLUT_Data_Record& record) {
  return CRC32Calc(CRC32Calc(crc, record.word0()), record.word1());
}

std::uint32_t LUT_AddCRC_ToTable(LutTable& table) {
  std::uint32_t crc = kCRC32Start;
  const std::size_t loaded = std::min<std::size_t>(table.LUT_NrOfRecords, LutTable::kRecords);
  for (std::size_t i = 0; i < loaded; ++i) {
    sLUT_Data_Record& record = table.LUT_Records[i];
    // The EOF record is not fed into the CRC it stores. When it comes first, the seal is
    // kCRC32Start itself.
    if (record.Instruction == static_cast<std::uint8_t>(LutInstruction::EOF_)) {
      record.Field2 = crc;
      break;
    }
    crc = LUT_AddCRC(crc, record);
  }
  return crc;
}

}  // namespace vkc
