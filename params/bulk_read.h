#pragma once
// The bulk-read registry: the sweep registers the rows it wants refreshed, then one "?PX"
// request per 50 records fetches their values and the labels show them.

#include <array>
#include <cstdint>

namespace vkc {

class Control;
class NumberText;
class ParLimitsStore;
class RequestLayer;

struct sBulkParRecords {
  std::int32_t Inst = 0;
  std::uint32_t ParID = 0;
  double Factor = 1.0;        // numeric records
  std::int32_t NbDeci = -1;   // numeric records, -1 general format
  std::int32_t Kind = 0;      // 1 numeric, 2 selection
  std::int32_t offset = 0;    // selection records: device value of the first list entry
};

class BulkParRegistry {
 public:
  static constexpr int kCapacity = 1000;
  static constexpr int kChunkSize = 50;
  static constexpr std::int32_t kNumeric = 1;
  static constexpr std::int32_t kSelection = 2;

  BulkParRegistry(RequestLayer& requests, const ParLimitsStore& limits, const NumberText& numbers)
      : requests_(requests), limits_(limits), numbers_(numbers) {}

  // Records beyond the capacity are ignored.
  void registerNumeric(std::int32_t inst, std::uint32_t parId, double factor, std::int32_t nbDeci, Control& label);
  void registerSelection(std::int32_t inst, std::uint32_t parId, std::int32_t offset, Control& label,
                         Control& list);
  void clear() { BulkParIndex = 0; }

  // Reads every registered record, 50 per request. A failed request declares the connection
  // lost and ends the read: later chunks are not asked for. Returns true on failure.
  bool BulkParMultipleValues();

  // Shows one value word in the record's label.
  void show(int record, std::uint32_t word);

  std::int32_t index() const { return BulkParIndex; }
  const sBulkParRecords& record(int i) const { return BulkParRecords[static_cast<std::size_t>(i)]; }

 private:
  bool add(const sBulkParRecords& record, Control& label, Control* list);
  void showNumeric(const sBulkParRecords& record, Control& label, std::uint32_t word);

  RequestLayer& requests_;
  const ParLimitsStore& limits_;
  const NumberText& numbers_;
  std::array<sBulkParRecords, kCapacity> BulkParRecords{};
  std::int32_t BulkParIndex = 0;
  std::array<Control*, kCapacity> BulkParRecord_LabelValues{};
  std::array<Control*, kCapacity> BulkParRecord_ComboValues{};
};

}  // namespace vkc
