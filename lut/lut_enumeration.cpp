/*
 * Turns the three texts of a line into one record by looking the instruction up in a constant
 * table. The row found says how each field is to be read, and translateField1() and
 * translateField2() follow it, returning 0 or an error number. Field 1 is translated first because
 * its value decides whether WAIT reads field 2. The record is built in a local variable and
 * appended after both fields succeed, so a bad line leaves the table as it was.
 * LUT_EnumerationErrorText() later turns the number into the user's message.
 */
#include "lut/lut_enumeration.h"

#include <bit>
#include <optional>

namespace vkc {
namespace {

// UInt24 and RampTime share one conversion; RampTime adds the lower limit. NotRead ignores the
// text, whatever it holds, and leaves the field 0.
enum class Field1Kind { Words, UInt24, RampTime, NotRead };
enum class Field2Kind { Int32, Float32, WaitTime, NotRead };

// A row of kind Words must fill both entries: an unset one has a null text, which compares equal
// to an empty field and would let it pass as 0.
struct Word {
  const char* text = nullptr;
  std::uint32_t value = 0;
};

struct InstructionDef {
  const char* name;
  LutInstruction code;
  Field1Kind field1;
  Word words[2];
  Field2Kind field2;
};

// Stands both in the WAIT row and in translateField2(), which recognises TIME by this value.
constexpr std::uint32_t kWaitTime = 1;
constexpr std::int32_t kMinRampTimeMs = 10;

// A new instruction needs a row here as well as its code in LutInstruction; without the row its
// name is refused. The EOF row reads neither field, so its field 2 stays 0 until
// LUT_AddCRC_ToTable() puts the CRC there.
constexpr InstructionDef kInstructions[] = {
    {"TABLE_INFO", LutInstruction::TABLE_INFO, Field1Kind::Words, {{"START", 0}, {"END", 1}}, Field2Kind::Int32},
    {"SIN_RAMP_TO", LutInstruction::SIN_RAMP_TO, Field1Kind::Words, {{"FROM_ACT", 0}, {"FROM_NOM", 1}},
     Field2Kind::Float32},
    {"REPEAT_MARK", LutInstruction::REPEAT_MARK, Field1Kind::Words, {{"START", 0}, {"END", 1}}, Field2Kind::NotRead},
    {"LIN_RAMP_TIME", LutInstruction::LIN_RAMP_TIME, Field1Kind::RampTime, {}, Field2Kind::Float32},
    // ENABLE is 2, not 1: the controller's own numbering.
    {"STATUS", LutInstruction::STATUS, Field1Kind::Words, {{"DISABLE", 0}, {"ENABLE", 2}}, Field2Kind::NotRead},
    {"WAIT", LutInstruction::WAIT, Field1Kind::Words, {{"FOREVER", 0}, {"TIME", kWaitTime}}, Field2Kind::WaitTime},
    {"SET_FLOAT", LutInstruction::SET_FLOAT, Field1Kind::UInt24, {}, Field2Kind::Float32},
    {"SET_INT", LutInstruction::SET_INT, Field1Kind::UInt24, {}, Field2Kind::Int32},
    {"TILL_TEMP_STABLE", LutInstruction::TILL_TEMP_STABLE, Field1Kind::NotRead, {}, Field2Kind::NotRead},
    {"SET_TARGET_INST", LutInstruction::SET_TARGET_INST, Field1Kind::NotRead, {}, Field2Kind::Int32},
    {"EOF", LutInstruction::EOF_, Field1Kind::NotRead, {}, Field2Kind::NotRead},
};

const InstructionDef* findInstruction(const QString& name) {
  for (const InstructionDef& def : kInstructions) {
    if (name == QLatin1String(def.name)) return &def;
  }
  return nullptr;
}

// Field 1 as a number or enumeration value, or the error number.
int translateField1(const InstructionDef& def, const QString& text, const LutNumberReader& numbers,
                    std::uint32_t& value) {
  switch (def.field1) {
    case Field1Kind::NotRead: return 0;
    case Field1Kind::Words:
      for (const Word& word : def.words) {
        if (text == QLatin1String(word.text)) {
          value = word.value;
          return 0;
        }
      }
      return kLutErrField1Enumeration;
    case Field1Kind::UInt24:
    case Field1Kind::RampTime: {
      const std::optional<std::int32_t> number = numbers.toInt32(text);
      if (!number) return kLutErrField1UInt24;
      // Tested before the range, so a ramp time of 9 or -5 is reported as too short, and 10 is the
      // first one accepted.
      if (def.field1 == Field1Kind::RampTime && *number < kMinRampTimeMs) return kLutErrRampTimeTooShort;
      // The sign is tested before the cast, which would turn -1 into 4294967295. 16777215 passes
      // and 16777216 is refused.
      if (*number < 0 || static_cast<std::uint32_t>(*number) > sLUT_Data_Record::kField1Max) return kLutErrField1UInt24;
      value = static_cast<std::uint32_t>(*number);
      return 0;
    }
  }
  return 0;
}

// `field1` is the translated value, not the text, so translateField1() must have succeeded before.
int translateField2(const InstructionDef& def, std::uint32_t field1, const QString& text,
                    const LutNumberReader& numbers, std::uint32_t& value) {
  switch (def.field2) {
    case Field2Kind::NotRead: return 0;
    case Field2Kind::Int32: {
      const std::optional<std::int32_t> number = numbers.toInt32(text);
      if (!number) return kLutErrField2Int32;
      // Keeps the two's complement bits: -1 is stored as 0xFFFFFFFF.
      value = static_cast<std::uint32_t>(*number);
      return 0;
    }
    case Field2Kind::Float32: {
      const std::optional<float> number = numbers.toFloat(text);
      if (!number) return kLutErrField2Float32;
      // Stores the float's bits, not its rounded value: 1.0 becomes 0x3F800000.
      value = std::bit_cast<std::uint32_t>(*number);
      return 0;
    }
    case Field2Kind::WaitTime: {
      if (field1 != kWaitTime) return 0;  // waiting for ever reads no time
      const std::optional<std::int32_t> number = numbers.toInt32(text);
      // A time of 0 is accepted; a negative one gets the same error as a text that is no number.
      if (!number || *number < 0) return kLutErrField2PositiveInt32;
      value = static_cast<std::uint32_t>(*number);
      return 0;
    }
  }
  return 0;
}

}  // namespace

// The length test comes first, so an overlong text reaches neither reader. 64 characters are still
// converted, 65 are not. The point reader is asked after the user's has refused, so where both
// could read a text, the user's locale decides.
std::optional<std::int32_t> LutNumberReader::toInt32(const QString& text) const {
  if (text.size() > kMaxFieldLength) return std::nullopt;
  if (const auto value = user_.toInt32(text)) return value;
  return point_.toInt32(text);
}

std::optional<float> LutNumberReader::toFloat(const QString& text) const {
  if (text.size() > kMaxFieldLength) return std::nullopt;
  if (const auto value = user_.toFloat(text)) return value;
  return point_.toFloat(text);
}

// `errorNr` is left untouched on success, so callers must go by the return value. The name is
// looked up before the room is tested: an unknown instruction is reported as such even when the
// table is full.
int LUT_EnummerateAndSave(LutTable& table, const QString& instruction, const QString& field1, const QString& field2,
                          int& errorNr, const LutNumberReader& numbers) {
  const InstructionDef* def = findInstruction(instruction);
  if (!def) {
    errorNr = kLutErrInstruction;
    return 1;
  }
  // Guards the array index below: with 8192 records stored, the next index would lie past the end.
  if (table.LUT_NrOfRecords >= LutTable::kRecords) {
    errorNr = kLutErrTableFull;
    return 1;
  }
  sLUT_Data_Record record;
  record.Instruction = static_cast<std::uint8_t>(def->code);
  int error = translateField1(*def, field1, numbers, record.Field1);
  // Skipped after an error in field 1, so a line with two bad fields reports the first.
  if (error == 0) error = translateField2(*def, record.Field1, field2, numbers, record.Field2);
  if (error != 0) {
    errorNr = error;
    return 1;
  }
  table.LUT_Records[table.LUT_NrOfRecords++] = record;
  return 0;
}

QString LUT_EnumerationErrorText(int errorNr, int line) {
  const char* format = nullptr;
  switch (errorNr) {
    case kLutErrInstruction: format = "Error in Instruction Enumeration on Line %1"; break;
    case kLutErrField1Enumeration: format = "Error in Field1 Enumeration on Line %1"; break;
    case kLutErrField2Int32: format = "Error in Field2 Conversion on Line %1 (Int32 expected)"; break;
    case kLutErrField1UInt24: format = "Error in Field1 Conversion on Line %1 (UInt24 expected)"; break;
    case kLutErrField2Float32: format = "Error in Field2 Conversion on Line %1 (Float32 expected)"; break;
    case kLutErrField2PositiveInt32: format = "Error in Field2 Conversion on Line %1 (Positive Int32 expected)"; break;
    case kLutErrRampTimeTooShort: format = "Error in Field1 Value Range on Line %1 (min Value is 10ms)"; break;
    case kLutErrTableFull: format = "Error on Line %1: the Lookup Table holds at most 8192 Records"; break;
    // Here %1 is the error number, not the line; returning at once also keeps `format` from being
    // null below.
    default: return QStringLiteral("EnumerationErrorNr %1").arg(errorNr);
  }
  return QString::fromLatin1(format).arg(line);
}

}  // namespace vkc
