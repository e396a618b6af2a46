#pragma once
// A lookup table in memory: fixed 8-byte records as the controller stores them, the number
// of records the last load wrote, and the CRC that seals the table in its EOF record.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vkc {

// Instruction codes of the records.
enum class LutInstruction : std::uint8_t {
  TABLE_INFO = 0,
  SIN_RAMP_TO = 1,
  REPEAT_MARK = 2,
  LIN_RAMP_TIME = 3,
  STATUS = 4,
  WAIT = 5,
  SET_FLOAT = 6,
  SET_INT = 7,
  TILL_TEMP_STABLE = 8,
  SET_TARGET_INST = 9,
  EOF_ = 254,  // "EOF" in the file; the trailing underscore keeps clear of the C macro
};

// One record: word 0 holds the instruction (bits 0-7) and field 1 (bits 8-31), word 1 field 2
// (a signed integer or a float's bit pattern; in the EOF record the table CRC). Each word goes
// to the controller least significant byte first, so the first byte is the instruction.
struct sLUT_Data_Record {
  static constexpr std::uint32_t kField1Max = 0xFFFFFF;

  std::uint8_t Instruction = 0;
  std::uint32_t Field1 = 0;  // 24 bits
  std::uint32_t Field2 = 0;

  std::uint32_t word0() const { return Instruction | (Field1 << 8); }
  std::uint32_t word1() const { return Field2; }
  // The record's 8 bytes in memory order.
  std::array<std::uint8_t, 8> bytes() const;

  friend bool operator==(const sLUT_Data_Record&, const sLUT_Data_Record&) = default;
};

// The whole table: 8192 records (64 KiB), downloaded in pages of 32 records.
struct LutTable {
  static constexpr std::size_t kRecords = 8192;
  static constexpr std::size_t kRecordsPerPage = 32;
  static constexpr std::size_t kPageBytes = kRecordsPerPage * 8;

  std::array<sLUT_Data_Record, kRecords> LUT_Records{};
  // The records the last load wrote: every data line, the EOF line and lines after it included.
  std::uint32_t LUT_NrOfRecords = 0;

  // The bytes of page `page` (records 32 * page to 32 * page + 31); `page` must be below 256.
  std::array<std::uint8_t, kPageBytes> pageBytes(std::uint32_t page) const;
  // Pages needed for the loaded records.
  std::uint32_t pageCount() const {
    return static_cast<std::uint32_t>((LUT_NrOfRecords + kRecordsPerPage - 1) / kRecordsPerPage);
  }
};

// Feeds a record's word 0 and then word 1 into the CRC.
std::uint32_t LUT_AddCRC(std::uint32_t crc, const sLUT_Data_Record& record);

// Seals the table: the CRC of the loaded records before the first EOF record goes into that
// record's field 2. Returns the CRC; a table without an EOF record among its loaded records
// gets no seal (nothing is written beyond them).
std::uint32_t LUT_AddCRC_ToTable(LutTable& table);

}  // namespace vkc
