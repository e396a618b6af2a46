/*
 * Turns downloaded pages into records and decides whether they form a table that may run. Writing
 * a page makes the state invalid; check then takes the CRC over both words of each record before
 * the first EOF and compares it with the EOF record's second word. A good check also sets the end
 * index and the sub-table count that later lookups rely on.
 */
#include "sim/modules/lookup_table_memory.h"

#include <bit>

#include "link/crc32_words.h"

namespace vkc::sim {
namespace {

std::uint32_t littleEndianWord(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace

float LutRecord::field2Float() const { return std::bit_cast<float>(word1); }

void LookupTableMemory::writePage(std::size_t page, std::span<const std::uint8_t, kPageBytes> bytes) {
  for (std::size_t i = 0; i < kRecordsPerPage; ++i) {
    LutRecord& r = records_[page * kRecordsPerPage + i];
    r.word0 = littleEndianWord(bytes.data() + 8 * i);
    r.word1 = littleEndianWord(bytes.data() + 8 * i + 4);
  }
  state_ = LutTableState::Invalid;
}

bool LookupTableMemory::check() {
  state_ = LutTableState::Invalid;
  std::uint32_t crc = kCRC32Start;
  std::size_t i = 0;
  for (; i < kRecords && records_[i].instruction() != lut::kEof; ++i) {
    crc = CRC32Calc(crc, records_[i].word0);
    crc = CRC32Calc(crc, records_[i].word1);
  }
  if (i == kRecords || records_[i].word1 != crc) return false;
  end_ = i;
  subTables_ = 0;
  for (std::size_t k = 0; k < end_; ++k) {
    if (records_[k].instruction() == lut::kTableInfo && records_[k].field1() == lut::kStart) ++subTables_;
  }
  // The data is intact either way, so the result is true: 33 sub-tables pass the check but leave
  // the table not ready.
  state_ = subTables_ > kMaxSubTables ? LutTableState::TooManySubTables : LutTableState::Ready;
  return true;
}

std::optional<std::size_t> LookupTableMemory::findSubTable(std::int32_t id) const {
  for (std::size_t k = 0; k < end_; ++k) {
    const LutRecord& r = records_[k];
    if (r.instruction() == lut::kTableInfo && r.field1() == lut::kStart && r.field2() == id) return k;
  }
  return std::nullopt;
}

// A zeroed record reads as TABLE_INFO START with ID 0, so end_ must drop to 0 as well or
// findSubTable(0) could match one.
void LookupTableMemory::clear() {
  records_.fill({});
  state_ = LutTableState::NotInitialized;
  end_ = 0;
  subTables_ = 0;
}

}  // namespace vkc::sim
