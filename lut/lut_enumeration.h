#pragma once
// Translation of one CSV line (instruction, field 1, field 2) into a table record, with the
// error numbers and messages the user sees when a line cannot be translated.

#include <QString>

#include "lut/lut_table.h"
#include "params/number_text.h"

namespace vkc {

// Why a line could not be translated.
enum LutEnumerationError : int {
  kLutErrInstruction = 1,       // no instruction of that name
  kLutErrField1Enumeration = 2,  // field 1 is not one of the instruction's words
  kLutErrField2Int32 = 3,
  kLutErrField1UInt24 = 4,
  kLutErrField2Float32 = 5,
  kLutErrField2PositiveInt32 = 6,
  kLutErrRampTimeTooShort = 7,  // LIN_RAMP_TIME below 10 ms
  kLutErrTableFull = 8,         // the table holds no further record
};

// Numbers in the fields: the user's locale first (a file written by the user's spreadsheet),
// then with "." as the decimal separator, so a file written elsewhere or shipped with the
// tool reads the same in every locale. Group separators are refused, never skipped: "20.5"
// must not become 205 where "." groups thousands.
class LutNumberReader {
 public:
  // A number field longer than this is no number, without being converted: converting millions
  // of digits in the locale's rules takes seconds, and no value of a table needs more than a few
  // dozen characters, blanks around it included.
  static constexpr qsizetype kMaxFieldLength = 64;

  LutNumberReader() = default;
  explicit LutNumberReader(const NumberText& user) : user_(user) {}

  std::optional<std::int32_t> toInt32(const QString& text) const;
  std::optional<float> toFloat(const QString& text) const;

 private:
  NumberText user_;
  NumberText point_ = NumberText::invariant();
};

// Writes the record of the line at index LUT_NrOfRecords and counts it. Returns 0, or 1 with
// `errorNr` set (the record is then neither written nor counted). Names and words match
// exactly: case-sensitive, no blanks around them.
int LUT_EnummerateAndSave(LutTable& table, const QString& instruction, const QString& field1, const QString& field2,
                          int& errorNr, const LutNumberReader& numbers = {});

// The message of an error number for the line `line` of the file (the title is line 1).
QString LUT_EnumerationErrorText(int errorNr, int line);

}  // namespace vkc
