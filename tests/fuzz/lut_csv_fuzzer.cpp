// libFuzzer harness: any bytes read as a lookup-table CSV file. A load either succeeds with a
// sealed table of at most 8192 records or fails with a message and leaves the table that was
// loaded before untouched, in the user's locale and in one with "," as decimal separator.

#include <QByteArray>
#include <QLocale>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "link/crc32_words.h"
#include "lut/lut_csv_file.h"
#include "lut/lut_table.h"

namespace {

// The table a failing load must leave alone: the shipped example table.
const vkc::LutTable& previousTable() {
  static const std::unique_ptr<vkc::LutTable> table = [] {
    auto loaded = std::make_unique<vkc::LutTable>();
    const QByteArray csv("Instruction;Field 1;Field 2\nSTATUS;ENABLE;\nLIN_RAMP_TIME;30000;40.0\nWAIT;TIME;20000\nEOF;;\n");
    if (!vkc::LUT_ReadCsvBytes(csv, *loaded).loaded()) __builtin_trap();
    return loaded;
  }();
  return *table;
}

// The harness's own comparisons of whole tables (8192 records) stay out of the coverage
// instrumentation: instrumented, they took as long as the load they check, and their branches
// would only feed the fuzzer noise.
#define VKC_UNINSTRUMENTED __attribute__((no_sanitize("coverage")))

VKC_UNINSTRUMENTED bool sameTable(const vkc::LutTable& a, const vkc::LutTable& b) {
  return a.LUT_NrOfRecords == b.LUT_NrOfRecords && a.LUT_Records == b.LUT_Records;
}

// Nothing of an earlier table is left beyond the loaded records.
VKC_UNINSTRUMENTED bool emptyBeyondLoaded(const vkc::LutTable& table) {
  for (std::size_t i = table.LUT_NrOfRecords; i < vkc::LutTable::kRecords; ++i) {
    if (!(table.LUT_Records[i] == vkc::sLUT_Data_Record{})) return false;
  }
  return true;
}

void check(const QByteArray& bytes, const vkc::LutNumberReader& numbers) {
  static auto table = std::make_unique<vkc::LutTable>();
  *table = previousTable();
  const vkc::LutCsvLoad load = vkc::LUT_ReadCsvBytes(bytes, *table, numbers);
  if (!load.loaded()) {
    if (load.message.isEmpty() || load.infoText.isEmpty()) __builtin_trap();
    if (!sameTable(*table, previousTable())) __builtin_trap();  // a bad file spoilt the table loaded before
    return;
  }
  if (!load.message.isEmpty()) __builtin_trap();
  if (table->LUT_NrOfRecords == 0 || table->LUT_NrOfRecords > vkc::LutTable::kRecords) __builtin_trap();
  // Sealed: the first EOF record carries the CRC of the records before it.
  std::uint32_t crc = vkc::kCRC32Start;
  bool sealed = false;
  for (std::uint32_t i = 0; i < table->LUT_NrOfRecords; ++i) {
    const vkc::sLUT_Data_Record& record = table->LUT_Records[i];
    if (record.Field1 > vkc::sLUT_Data_Record::kField1Max) __builtin_trap();
    if (sealed) continue;
    if (record.Instruction == static_cast<std::uint8_t>(vkc::LutInstruction::EOF_)) {
      if (record.Field2 != crc) __builtin_trap();
      sealed = true;
    }
    crc = vkc::LUT_AddCRC(crc, record);
  }
  if (!sealed) __builtin_trap();
  // The new table replaced the old one whole.
  if (!emptyBeyondLoaded(*table)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 128 * 1024) return -1;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  static const vkc::LutNumberReader userLocale;
  static const vkc::LutNumberReader commaLocale{vkc::NumberText(QLocale(QLocale::German, QLocale::Germany))};
  check(bytes, userLocale);
  check(bytes, commaLocale);
  return 0;
}
