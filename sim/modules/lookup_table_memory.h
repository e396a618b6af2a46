#pragma once
// The simulated controller's lookup-table memory: 8192 records of 8 bytes, filled page by
// page ("?LT1"), then checked ("?LT2") by the table CRC in the EOF record and analysed
// for its sub-tables.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vkc::sim {

// A table record: word 0 = instruction (bits 0-7) and field 1 (bits 8-31), word 1 = field 2.
struct LutRecord {
  std::uint32_t word0 = 0;
  std::uint32_t word1 = 0;

  std::uint8_t instruction() const { return static_cast<std::uint8_t>(word0 & 0xFF); }
  std::uint32_t field1() const { return word0 >> 8; }
  std::int32_t field2() const { return static_cast<std::int32_t>(word1); }
  float field2Float() const;
};

namespace lut {
inline constexpr std::uint8_t kTableInfo = 0;
inline constexpr std::uint8_t kSinRampTo = 1;
inline constexpr std::uint8_t kRepeatMark = 2;
inline constexpr std::uint8_t kLinRampTime = 3;
inline constexpr std::uint8_t kStatus = 4;
inline constexpr std::uint8_t kWait = 5;
inline constexpr std::uint8_t kSetFloat = 6;
inline constexpr std::uint8_t kSetInt = 7;
inline constexpr std::uint8_t kTillTempStable = 8;
inline constexpr std::uint8_t kSetTargetInst = 9;
inline constexpr std::uint8_t kEof = 254;
// Field 1 words.
inline constexpr std::uint32_t kStart = 0;  // TABLE_INFO, REPEAT_MARK
inline constexpr std::uint32_t kEnd = 1;
}  // namespace lut

// What the last download left, as the channel status reports it.
enum class LutTableState : std::uint8_t {
  NotInitialized = 0,  // nothing downloaded since power-up
  Invalid = 1,         // pages arrived but no good check since, or the check failed
  Analyzing = 2,       // a check was put off (busy)
  Ready = 3,
  TooManySubTables = 5,
};

class LookupTableMemory {
 public:
  static constexpr std::size_t kRecords = 8192;
  static constexpr std::size_t kRecordsPerPage = 32;
  static constexpr std::size_t kPages = kRecords / kRecordsPerPage;
  static constexpr std::size_t kPageBytes = kRecordsPerPage * 8;
  static constexpr std::size_t kMaxSubTables = 32;

  // Stores one page of 256 bytes in memory order (each word least significant byte first).
  // The table is invalid from then on until a check passes.
  void writePage(std::size_t page, std::span<const std::uint8_t, kPageBytes> bytes);
  // The check: an EOF record must end the table and carry the CRC of the records before it.
  // Returns whether the data was intact; the state then tells whether it can be executed.
  bool check();
  void markAnalyzing() { state_ = LutTableState::Analyzing; }
  LutTableState state() const { return state_; }
  bool ready() const { return state_ == LutTableState::Ready; }

  const LutRecord& record(std::size_t index) const { return records_[index]; }
  // Index of the EOF record of a checked table.
  std::size_t end() const { return end_; }
  // The TABLE_INFO START record with this ID, if any; whether the table has sub-tables at all.
  std::optional<std::size_t> findSubTable(std::int32_t id) const;
  bool hasSubTables() const { return subTables_ > 0; }

  // Power-up: the memory is volatile.
  void clear();

 private:
  std::array<LutRecord, kRecords> records_{};
  LutTableState state_ = LutTableState::NotInitialized;
  std::size_t end_ = 0;
  std::size_t subTables_ = 0;
};

}  // namespace vkc::sim
