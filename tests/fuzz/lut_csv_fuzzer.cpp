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

void check(const QByteArray& bytes, const vkc::LutNumberReader& numbers) {
  auto table = std::make_unique<vkc::LutTable>(previousTable());
  const vkc::LutCsvLoad load = vkc::LUT_ReadCsvBytes(bytes, *table, numbers);
  if (!load.loaded()) {
    if (load.message.isEmpty() || load.infoText.isEmpty()) __builtin_trap();
    if (table->LUT_NrOfRecords != previousTable().LUT_NrOfRecords || table->LUT_Records != previousTable().LUT_Records) {
      __builtin_trap();  // a bad file spoilt the table loaded before
    }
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
  // The new table replaced the old one whole: nothing of it is left beyond the loaded records.
  for (std::size_t i = table->LUT_NrOfRecords; i < vkc::LutTable::kRecords; ++i) {
    if (!(table->LUT_Records[i] == vkc::sLUT_Data_Record{})) __builtin_trap();
  }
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
