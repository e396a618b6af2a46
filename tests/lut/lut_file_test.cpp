// The lookup-table file: record bytes and the table CRC, every enumeration error with its
// line, and how a file is read (title, encodings, line ends, size, EOF line, read errors,
// locales). A file that fails leaves the table loaded before it untouched.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "lut/lut_csv_file.h"
#include "lut/lut_csv_lines.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace that holds QString. The two macros open and close that namespace when Qt was built
// inside one, and expand to nothing otherwise. Without the overload, a failed comparison would not
// show the text as a readable quoted string.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vkc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copied into a vector so that a record can be compared with a byte list and both sides are
// printed on failure.
Bytes bytesOf(const sLUT_Data_Record& record) {
  const auto b = record.bytes();
  return Bytes(b.begin(), b.end());
}

QByteArray csv(const char* dataLines) { return QByteArray("Instruction;Field 1;Field 2\n") + dataLines; }

// A table on the heap (64 KiB), loaded from `bytes`.
struct Loaded {
  // A failed load does not throw or stop the test here; each test looks at `load` itself.
  explicit Loaded(const QByteArray& bytes) : load(LUT_ReadCsvBytes(bytes, *table)) {}
  // Has to stay declared before `load`: members are initialized in declaration order, and the
  // initializer of `load` already dereferences this pointer.
  std::unique_ptr<LutTable> table = std::make_unique<LutTable>();
  LutCsvLoad load;
  const sLUT_Data_Record& record(std::size_t i) const { return table->LUT_Records[i]; }
};

// Pins the record layout byte by byte. WAIT;TIME;1000 becomes instruction 0x05, field 1 = 1 in the
// three bytes after it, then 1000 = 0x3E8 as E8 03 00 00, least significant byte first.
TEST(LutRecords, TheBytesOfEachLineAndTheTableCrc) {
  const Loaded wait(csv("WAIT;TIME;1000\nSTATUS;ENABLE;\nEOF;;\n"));
  ASSERT_TRUE(wait.load.loaded()) << wait.load.message.toStdString();
  EXPECT_EQ(wait.load.infoText, QStringLiteral("Lookup Table loaded successfully"));
  EXPECT_EQ(bytesOf(wait.record(0)), (Bytes{0x05, 0x01, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00}));
  EXPECT_EQ(bytesOf(wait.record(1)), (Bytes{0x04, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(wait.record(2).Instruction, 0xFE);
  EXPECT_EQ(wait.table->LUT_NrOfRecords, 3U);

  struct Case {
    const char* lines;
    std::uint32_t crc;
    std::size_t eofAt;
  };
  // The CRC covers the records in front of the first EOF and is stored in field 2 of that EOF
  // record, whose index is `eofAt`. With EOF as the first line nothing is covered and 0xFFFFFFFF
  // is expected. The second and fourth cases share one CRC although the fourth holds two more
  // records.
  const Case cases[] = {
      {"WAIT;TIME;1000\nEOF;;\n", 0x8A9FC63Du, 1},
      {"TILL_TEMP_STABLE;;\nEOF;;\n", 0x28EDBC5Fu, 1},
      {"EOF;;\n", 0xFFFFFFFFu, 0},
      // Lines after the EOF line are stored and counted, but the CRC ends at the first EOF.
      {"TILL_TEMP_STABLE;;\nEOF;;\nWAIT;TIME;5\nEOF;;\n", 0x28EDBC5Fu, 1},
  };
  for (const Case& c : cases) {
    const Loaded loaded(csv(c.lines));
    ASSERT_TRUE(loaded.load.loaded()) << c.lines;
    const sLUT_Data_Record& eof = loaded.record(c.eofAt);
    EXPECT_EQ(eof.Instruction, 0xFE) << c.lines;
    EXPECT_EQ(eof.Field2, c.crc) << c.lines;
    EXPECT_EQ(bytesOf(eof)[0], 0xFE);
    // The cast keeps the low 8 bits: for 0x8A9FC63D, byte 4 of the record must be 0x3D.
    EXPECT_EQ(bytesOf(eof)[4], static_cast<std::uint8_t>(c.crc)) << "CRC least significant byte first";
  }
  // Loaded again to look at the second EOF record, at index 3: all four lines count as records,
  // but its field 2 stays 0.
  const Loaded after(csv("TILL_TEMP_STABLE;;\nEOF;;\nWAIT;TIME;5\nEOF;;\n"));
  EXPECT_EQ(after.table->LUT_NrOfRecords, 4U);
  EXPECT_EQ(after.record(3).Field2, 0U) << "only the first EOF record is sealed";
}

// One line for each form an instruction can take here, including the limits of the number fields
// and text in fields that the instruction ignores. Ignored text must leave the field 0, as with
// "xyz" after WAIT;FOREVER, and blanks around a number are accepted, as in the SET_INT line.
TEST(LutRecords, FieldsOfEveryInstruction) {
  const Loaded good(csv("TABLE_INFO;START;-7\n"
                        "SIN_RAMP_TO;FROM_NOM;-12.5\n"
                        "REPEAT_MARK;END;ignored text\n"
                        "LIN_RAMP_TIME;16777215;20.0\n"
                        "STATUS;DISABLE;\n"
                        "WAIT;FOREVER;xyz\n"
                        "SET_FLOAT;0;1E-05\n"
                        "SET_INT;16777215; -2147483648 \n"
                        "TILL_TEMP_STABLE;anything;anything\n"
                        "SET_TARGET_INST;;2\n"
                        "WAIT;TIME;0\n"
                        "EOF;;\n"));
  ASSERT_TRUE(good.load.loaded()) << good.load.message.toStdString();
  struct Expected {
    std::uint32_t word0, word1;
  };
  // word0 holds the instruction in its low byte and the 24-bit field 1 above it: LIN_RAMP_TIME (3)
  // with 16777215 = 0xFFFFFF gives 0xFFFFFF03. word1 is field 2 bit for bit, so -7 is 0xFFFFFFF9
  // and a float appears as its IEEE pattern. The order must match the lines above.
  const Expected expected[] = {
      {0x00000000, 0xFFFFFFF9},          {0x00000101, std::bit_cast<std::uint32_t>(-12.5f)},
      {0x00000102, 0},                   {0xFFFFFF03, std::bit_cast<std::uint32_t>(20.0f)},
      {0x00000004, 0},                   {0x00000005, 0},
      {0x00000006, std::bit_cast<std::uint32_t>(1E-05f)}, {0xFFFFFF07, 0x80000000},
      {0x00000008, 0},                   {0x00000009, 2},
      {0x00000105, 0},
  };
  // Runs over the eleven expected entries, which leaves out the EOF record, since its field 2
  // holds the CRC.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(good.record(i).word0(), expected[i].word0) << "record " << i;
    EXPECT_EQ(good.record(i).word1(), expected[i].word1) << "record " << i;
  }
}

TEST(LutRecords, EveryEnumerationErrorWithItsLineAndMessage) {
  struct Case {
    const char* line;
    int errorNr;
    const char* message;
  };
  // Keywords must match in case and without blanks. The numbers sit just past their limits:
  // 2147483648 is one above the largest Int32, 16777216 is 2^24, and 1E+39 does not fit a float. A
  // negative field 1 gives error 7 for LIN_RAMP_TIME, which has a minimum, but error 4 for
  // SET_FLOAT. A surplus separator, as in WAIT;TIME;100;, counts as a bad field 2, not as a line
  // that cannot be split.
  const Case cases[] = {
      {"wait;TIME;1000", 1, "Error in Instruction Enumeration on Line 3"},
      {" WAIT;TIME;1000", 1, "Error in Instruction Enumeration on Line 3"},
      {"WAIT;Time;1000", 2, "Error in Field1 Enumeration on Line 3"},
      {"STATUS;ENABLE ;", 2, "Error in Field1 Enumeration on Line 3"},
      {"TABLE_INFO;START;1.5", 3, "Error in Field2 Conversion on Line 3 (Int32 expected)"},
      {"SET_INT;100;abc", 3, "Error in Field2 Conversion on Line 3 (Int32 expected)"},
      {"SET_TARGET_INST;;2147483648", 3, "Error in Field2 Conversion on Line 3 (Int32 expected)"},
      {"LIN_RAMP_TIME;16777216;20.0", 4, "Error in Field1 Conversion on Line 3 (UInt24 expected)"},
      {"LIN_RAMP_TIME;ten;20.0", 4, "Error in Field1 Conversion on Line 3 (UInt24 expected)"},
      {"SET_FLOAT;-1;1.0", 4, "Error in Field1 Conversion on Line 3 (UInt24 expected)"},
      {"SET_INT;99999999999;1", 4, "Error in Field1 Conversion on Line 3 (UInt24 expected)"},
      {"SIN_RAMP_TO;FROM_ACT;warm", 5, "Error in Field2 Conversion on Line 3 (Float32 expected)"},
      {"SET_FLOAT;5;1E+39", 5, "Error in Field2 Conversion on Line 3 (Float32 expected)"},
      {"LIN_RAMP_TIME;100;", 5, "Error in Field2 Conversion on Line 3 (Float32 expected)"},
      {"WAIT;TIME;-5", 6, "Error in Field2 Conversion on Line 3 (Positive Int32 expected)"},
      {"WAIT;TIME;100;", 6, "Error in Field2 Conversion on Line 3 (Positive Int32 expected)"},
      {"LIN_RAMP_TIME;9;20.0", 7, "Error in Field1 Value Range on Line 3 (min Value is 10ms)"},
      {"LIN_RAMP_TIME;-1;20.0", 7, "Error in Field1 Value Range on Line 3 (min Value is 10ms)"},
      // Field 1 is translated first.
      {"WAIT;SOON;-5", 2, "Error in Field1 Enumeration on Line 3"},
  };
  for (const Case& c : cases) {
    const Loaded loaded(csv("STATUS;ENABLE;\n") + c.line + "\nEOF;;\n");
    EXPECT_EQ(loaded.load.outcome, LutCsvLoad::Outcome::EnumerationError) << c.line;
    EXPECT_EQ(loaded.load.errorNr, c.errorNr) << c.line;
    EXPECT_EQ(loaded.load.line, 3) << c.line;
    EXPECT_EQ(loaded.load.message, QLatin1String(c.message)) << c.line;
    EXPECT_EQ(loaded.load.infoText, QStringLiteral("Error during Enumeration.")) << c.line;
  }
  // An unknown error number yields a plain text with that number, and the line passed along does
  // not appear in it.
  EXPECT_EQ(LUT_EnumerationErrorText(42, 3), QStringLiteral("EnumerationErrorNr 42"));
}

// A number field is at most 64 characters long, blanks around the number included: a longer
// one is refused with its field's conversion error before any conversion is tried, however
// good a number it holds.
TEST(LutRecords, NumberFieldsLongerThanSixtyFourCharactersAreRefused) {
  // The two paddings are chosen to land on the limit: 63 zeros and one digit make 64 characters,
  // as do 60 blanks and "-123". One character more makes 65, so "07" or "-1234" is refused
  // although the value itself would fit.
  const QByteArray zeros63(63, '0');
  const QByteArray blanks60(60, ' ');
  struct Case {
    QByteArray line;
    int errorNr;  // 0: loaded
  };
  // Each refused line expects the conversion error that its instruction gives for that field, so
  // the length limit has no error number of its own. The row with about four million digits also
  // has to stay within the file size limit, otherwise the load would end before any field is
  // looked at.
  const Case cases[] = {
      {"SET_INT;" + zeros63 + "7;" + blanks60 + "-123", 0},       // both fields exactly 64
      {"SET_INT;" + zeros63 + "07;1", 4},                        // field 1 of 65
      {"LIN_RAMP_TIME;" + zeros63 + "100;1.5", 4},
      {"SET_INT;7;" + blanks60 + "-1234", 3},                    // field 2 of 65
      {"TABLE_INFO;START;" + QByteArray(4 * 1024 * 1024 - 64, '1'), 3},
      {"SET_FLOAT;7;" + blanks60 + "1.5" + QByteArray(2, ' '), 5},
      {"SIN_RAMP_TO;FROM_NOM;" + QByteArray(64, '0') + "1", 5},
      {"WAIT;TIME;" + zeros63 + "10", 6},
      // Fields the instruction does not read may be as long as the file allows.
      {"WAIT;FOREVER;" + QByteArray(100'000, '9'), 0},
      {"TILL_TEMP_STABLE;" + QByteArray(100'000, 'x') + ";" + QByteArray(100'000, 'y'), 0},
  };
  for (const Case& c : cases) {
    const Loaded loaded(csv("") + c.line + "\nEOF;;\n");
    // Cut to 40 characters so that a failure message does not print megabytes of digits.
    const std::string name = c.line.left(40).toStdString();
    EXPECT_EQ(loaded.load.errorNr, c.errorNr) << name;
    EXPECT_EQ(loaded.load.loaded(), c.errorNr == 0) << name << " " << loaded.load.message.toStdString();
    if (c.errorNr != 0) EXPECT_EQ(loaded.load.line, 2) << name;
  }
  // The padded fields must also arrive with the right values, not merely load. Field 2 keeps its
  // bits as an unsigned number, hence the cast back before comparing with -123.
  const Loaded exact(csv("") + "SET_INT;" + zeros63 + "7;" + blanks60 + "-123\nEOF;;\n");
  EXPECT_EQ(exact.record(0).Field1, 7U);
  EXPECT_EQ(static_cast<std::int32_t>(exact.record(0).Field2), -123);
}

// Calls the function for a single line without the file reader around it. It returns 0 when the
// record was stored and 1 when it was refused, with the reason in `errorNr`; a refused line must
// not raise the record count.
TEST(LutRecords, TheFunctionOfOneLineCountsOnlyGoodRecordsAndStopsAtTheTableEnd) {
  auto table = std::make_unique<LutTable>();
  int errorNr = 0;
  EXPECT_EQ(LUT_EnummerateAndSave(*table, "WAIT", "TIME", "1000", errorNr), 0);
  EXPECT_EQ(LUT_EnummerateAndSave(*table, "WAIT", "TIME", "-1", errorNr), 1);
  EXPECT_EQ(errorNr, kLutErrField2PositiveInt32);
  EXPECT_EQ(table->LUT_NrOfRecords, 1U);

  // Setting the count to the capacity stands for a full table without loading thousands of lines.
  // Even EOF is then refused, and the count must not run past the end.
  table->LUT_NrOfRecords = LutTable::kRecords;
  EXPECT_EQ(LUT_EnummerateAndSave(*table, "EOF", "", "", errorNr), 1);
  EXPECT_EQ(errorNr, kLutErrTableFull);
  EXPECT_EQ(table->LUT_NrOfRecords, LutTable::kRecords);
  // Without an EOF record among the loaded ones nothing is sealed, and nothing beyond them read.
  table->LUT_Records[LutTable::kRecords - 1] = {};
  // The count says one record, a WAIT, while an EOF is planted right behind it at index 1. The
  // search for the EOF has to stop at the count, so the planted record keeps field 2 = 0.
  table->LUT_NrOfRecords = 1;
  table->LUT_Records[1].Instruction = 0xFE;
  LUT_AddCRC_ToTable(*table);
  EXPECT_EQ(table->LUT_Records[1].Field2, 0U);
}

TEST(LutCsvFile, TheTitleMustBeExact) {
  // A lower-case first letter, a surplus separator, a missing blank, an empty file and a file of
  // blank lines. The first three have a proper EOF line, so the title is their sole fault.
  for (const char* file : {"instruction;Field 1;Field 2\nEOF;;\n", "Instruction;Field 1;Field 2;\nEOF;;\n",
                           "Instruction;Field1;Field2\nEOF;;\n", "", "\n\n"}) {
    auto table = std::make_unique<LutTable>();
    const LutCsvLoad load = LUT_ReadCsvBytes(file, *table);
    EXPECT_EQ(load.outcome, LutCsvLoad::Outcome::TitleWrong) << file;
    EXPECT_EQ(load.message, QStringLiteral("The Title of the CSV File must be 'Instruction;Field 1;Field 2'."));
    EXPECT_EQ(load.infoText, QStringLiteral("CSV Title is wrong!"));
  }
}

TEST(LutCsvFile, EncodingsAndLineEndsReadAsTheUserWrote) {
  // The ü is there for the encodings: in Latin-1 it is the single byte 0xFC, which is not valid
  // UTF-8, so the reader cannot simply take each file as UTF-8. It stands in a field that
  // WAIT;FOREVER does not read, so the records are the same in each encoding.
  const QString text = QStringLiteral("Instruction;Field 1;Field 2\nWAIT;TIME;1000\nWAIT;FOREVER;für immer\nEOF;;\n");
  const auto encoded = [&text](QStringConverter::Encoding encoding, bool bom) {
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    // The encoder returns a lazy result that refers back to it, so the bytes are made here, while
    // the encoder still exists.
    return QByteArray(encoder(text));
  };
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The UTF-16 BE case has no byte order mark, so its encoding has to be recognized from the
  // content. Blank lines at the end, one of them holding two spaces, must not become records.
  const Case cases[] = {
      {"UTF-8", text.toUtf8()},
      {"UTF-8 with BOM", encoded(QStringConverter::Utf8, true)},
      {"Latin-1", text.toLatin1()},
      {"UTF-16 LE with BOM", encoded(QStringConverter::Utf16LE, true)},
      {"UTF-16 BE without BOM", encoded(QStringConverter::Utf16BE, false)},
      {"CR LF", text.toUtf8().replace("\n", "\r\n")},
      {"CR", text.toUtf8().replace("\n", "\r")},
      {"no line end at the end", text.toUtf8().chopped(1)},
      {"blank lines at the end", text.toUtf8() + "\r\n\r\n  \n"},
  };
  const Loaded plain(text.toUtf8());
  ASSERT_TRUE(plain.load.loaded());
  for (const Case& c : cases) {
    const Loaded loaded(c.bytes);
    ASSERT_TRUE(loaded.load.loaded()) << c.name << ": " << loaded.load.message.toStdString();
    EXPECT_EQ(loaded.table->LUT_NrOfRecords, 3U) << c.name;
    EXPECT_EQ(loaded.record(0).Field2, 1000U) << c.name;
    // Compares the whole record array with that of the UTF-8 file, which includes the CRC in the
    // EOF record and the unused rest of the table.
    EXPECT_TRUE(loaded.table->LUT_Records == plain.table->LUT_Records) << c.name;
  }
}

TEST(LutCsvFile, LinesThatCannotBeSplitAreReadErrors) {
  // A line needs two separators even when its fields are empty. A blank line in front of EOF is
  // therefore an error, unlike blank lines at the end, and "EOF;" is reported as a read error, not
  // as a missing EOF line.
  for (const char* lines : {"REPEAT_MARK;START\nEOF;;\n", "\nEOF;;\n", "EOF;\n"}) {
    const Loaded loaded(csv(lines));
    EXPECT_EQ(loaded.load.outcome, LutCsvLoad::Outcome::ReadError) << lines;
    EXPECT_EQ(loaded.load.line, 2) << lines;
    EXPECT_EQ(loaded.load.infoText, QStringLiteral("CSV File read Error!"));
    EXPECT_TRUE(loaded.load.message.contains(QStringLiteral("Line 2"))) << loaded.load.message.toStdString();
  }
}

TEST(LutCsvFile, TooLongOrWithoutEofIsRefusedBeforeAnythingIsStored) {
  QByteArray full = "Instruction;Field 1;Field 2\n";
  // 8191 lines and the EOF line make 8192 records, exactly the capacity: 64 KiB at 8 bytes each.
  for (int i = 0; i < 8191; ++i) full += "WAIT;TIME;1\n";
  full += "EOF;;\n";
  const Loaded exactlyFull(full);
  ASSERT_TRUE(exactlyFull.load.loaded());
  EXPECT_EQ(exactlyFull.table->LUT_NrOfRecords, 8192U);

  struct Case {
    QByteArray bytes;
    LutCsvLoad::Outcome outcome;
    const char* infoText;
  };
  // The first case has one line too many and is refused although its EOF line lies within the
  // capacity. "EOFX" shows that the instruction must be EOF as a whole, not just begin with it.
  const Case cases[] = {
      {full + "WAIT;TIME;1\n", LutCsvLoad::Outcome::TooLong, "CSV File too long!"},
      {csv("WAIT;TIME;1000\nSTATUS;ENABLE;\n"), LutCsvLoad::Outcome::NoEof, "EOF Line missing!"},
      {csv(""), LutCsvLoad::Outcome::NoEof, "EOF Line missing!"},
      {csv("WAIT;TIME;1000\nEOFX;;\n"), LutCsvLoad::Outcome::NoEof, "EOF Line missing!"},
  };
  for (const Case& c : cases) {
    // A fresh table with two known records for each case; the failing load then runs on this same
    // table, and the copy taken before it shows whether anything was touched.
    Loaded loaded(csv("SET_TARGET_INST;;2\nEOF;;\n"));
    ASSERT_TRUE(loaded.load.loaded());
    const LutTable before = *loaded.table;
    const LutCsvLoad load = LUT_ReadCsvBytes(c.bytes, *loaded.table);
    EXPECT_EQ(load.outcome, c.outcome);
    EXPECT_EQ(load.infoText, QLatin1String(c.infoText));
    EXPECT_FALSE(load.message.isEmpty());
    EXPECT_EQ(loaded.table->LUT_NrOfRecords, 2U);
    EXPECT_TRUE(loaded.table->LUT_Records == before.LUT_Records);
  }
}

// The line count is checked while the text is split: the lines kept never exceed what was
// asked for, however many blank lines a file of a few megabytes holds, and blank lines at the
// end are counted, never stored.
TEST(LutCsvFile, LinesAreCountedWhileTheyAreSplit) {
  const QString title = QString::fromLatin1(kLutCsvTitle);
  const QString blanks = QStringLiteral("\n").repeated(1024 * 1024);
  struct Case {
    QString text;
    qsizetype lines;
    bool tooMany;
  };
  // The limit of 10 includes the title. Eight WAIT lines with title and EOF make exactly 10; nine
  // make 11, of which 10 are kept and `tooMany` is set. In the first case the blank lines pass the
  // limit before EOF is reached, so just the title is kept. In the third, CR LF and a lone CR each
  // end one line, giving title, two blank lines and EOF.
  const Case cases[] = {
      {title + blanks + QStringLiteral("EOF;;\n"), 1, true},
      {title + QStringLiteral("\nEOF;;") + blanks, 2, false},
      {title + QStringLiteral("\r\n \t\r\n\rEOF;;\r\n  \r\n"), 4, false},
      {title + QStringLiteral("\nWAIT;TIME;1").repeated(9) + QStringLiteral("\nEOF;;"), 10, true},
      {title + QStringLiteral("\nWAIT;TIME;1").repeated(8) + QStringLiteral("\nEOF;;"), 10, false},
      {QString(), 0, false},
  };
  for (const Case& c : cases) {
    const LutCsvLines split = splitLutCsvLines(c.text, 10);
    EXPECT_EQ(split.lines.size(), c.lines) << c.text.left(60).toStdString();
    EXPECT_EQ(split.tooMany, c.tooMany) << c.text.left(60).toStdString();
  }
  // Blank lines inside the table stay lines of their own, numbered as the user counts them.
  const LutCsvLines inside = splitLutCsvLines(title + QStringLiteral("\n\n  \nEOF;;\n"), 10);
  // The line of two spaces comes back empty but keeps its place, so EOF is still the fourth line
  // and error messages give the right number.
  EXPECT_EQ(inside.lines, (QStringList{title, QString(), QString(), QStringLiteral("EOF;;")}));

  // Whole files: four megabytes of blank lines before the EOF line are too many lines, after
  // it they are the blank end of a good table.
  const QByteArray manyBlanks(4 * 1024 * 1024 - 64, '\n');
  // The 64 bytes left free hold the title (28 bytes) and the EOF line (6), so the file stays below
  // 4 MiB. The file loaded next has the same size and is accepted, which shows that this one is
  // refused for its line count and not for its bytes.
  const Loaded before(csv("") + manyBlanks + "EOF;;\n");
  EXPECT_EQ(before.load.outcome, LutCsvLoad::Outcome::TooLong);
  EXPECT_EQ(before.load.infoText, QStringLiteral("CSV File too long!"));
  const Loaded after(csv("EOF;;\n") + manyBlanks);
  EXPECT_TRUE(after.load.loaded()) << after.load.message.toStdString();
}

TEST(LutCsvFile, AFailingLineLeavesTheTableLoadedBefore) {
  Loaded loaded(csv("SIN_RAMP_TO;FROM_ACT;40\nWAIT;TIME;1000\nEOF;;\n"));
  ASSERT_TRUE(loaded.load.loaded());
  const LutTable before = *loaded.table;
  for (const char* lines : {"SET_TARGET_INST;;1\nWAIT;TIME;x\nEOF;;\n", "SET_TARGET_INST;;1\nWAIT\nEOF;;\n"}) {
    const LutCsvLoad load = LUT_ReadCsvBytes(csv(lines), *loaded.table);
    EXPECT_FALSE(load.loaded());
    EXPECT_EQ(load.line, 3);
    EXPECT_EQ(loaded.table->LUT_NrOfRecords, 3U);
    EXPECT_TRUE(loaded.table->LUT_Records == before.LUT_Records);
  }
  // A good file replaces the whole table: nothing of a longer earlier one remains behind it.
  ASSERT_TRUE(LUT_ReadCsvBytes(csv("EOF;;\n"), *loaded.table).loaded());
  EXPECT_EQ(loaded.table->LUT_NrOfRecords, 1U);
  // Index 1 held the WAIT record of the earlier table; a successful load must clear it, not just
  // lower the count.
  EXPECT_EQ(loaded.table->LUT_Records[1], sLUT_Data_Record{});
}

TEST(LutCsvFile, FilesThatCannotBeReadOrAreFarTooLarge) {
  QTemporaryDir dir;
  auto table = std::make_unique<LutTable>();
  const LutCsvLoad missing = LUT_ReadCsvFile(dir.filePath(QStringLiteral("missing.csv")), *table);
  EXPECT_EQ(missing.outcome, LutCsvLoad::Outcome::ReadError);
  EXPECT_TRUE(missing.message.contains(QStringLiteral("missing.csv"))) << missing.message.toStdString();
  EXPECT_EQ(missing.infoText, QStringLiteral("CSV File read Error!"));

  // A directory exists and has a valid path, but it must end as a read error like the missing
  // file.
  const LutCsvLoad folder = LUT_ReadCsvFile(dir.path(), *table);
  EXPECT_EQ(folder.outcome, LutCsvLoad::Outcome::ReadError);

  // A FIFO nobody writes into: refused at once instead of waiting for a writer.
  const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
  // encodeName turns the Qt path into the 8-bit form the system call expects, matching the name
  // QFile would use for the same path.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const LutCsvLoad pipe = LUT_ReadCsvFile(fifo, *table);
  EXPECT_EQ(pipe.outcome, LutCsvLoad::Outcome::ReadError);
  EXPECT_TRUE(pipe.message.contains(QStringLiteral("FIFO"))) << pipe.message.toStdString();

  QFile large(dir.filePath(QStringLiteral("large.csv")));
  ASSERT_TRUE(large.open(QIODevice::WriteOnly));
  large.write("Instruction;Field 1;Field 2\n");
  // With the title in front, the file is 28 bytes over the limit. It has just two lines, the
  // second all blanks, so the line count could not be the reason for the refusal.
  large.write(QByteArray(kLutCsvMaxBytes, ' '));
  large.close();
  const LutCsvLoad tooLarge = LUT_ReadCsvFile(large.fileName(), *table);
  EXPECT_EQ(tooLarge.outcome, LutCsvLoad::Outcome::TooLong);
  EXPECT_EQ(tooLarge.infoText, QStringLiteral("CSV File too long!"));
  // The same table went through all four failed loads and must still be empty.
  EXPECT_EQ(table->LUT_NrOfRecords, 0U);
}

TEST(LutCsvFile, NumbersInTheUsersLocaleAndWithADecimalPoint) {
  // The locale is given explicitly, so the result does not depend on the settings of the machine
  // that runs the test. German writes a decimal comma and groups thousands with a point.
  const LutNumberReader german{NumberText(QLocale(QLocale::German, QLocale::Germany))};
  struct Case {
    const char* field2;
    float value;  // NaN: refused
  };
  // Either sign may mark the decimals, also with an exponent: " -1,5E+01 " is -15. A number with
  // both is refused, even "1.234,5", which is well formed in German, because grouping is not
  // accepted.
  const Case cases[] = {
      {"20,5", 20.5f}, {"20.5", 20.5f}, {" -1,5E+01 ", -15.0f}, {"1.5e3", 1500.0f},
      {"1.234,5", std::nanf("")}, {"20,5.1", std::nanf("")},
  };
  for (const Case& c : cases) {
    auto table = std::make_unique<LutTable>();
    const LutCsvLoad load = LUT_ReadCsvBytes(csv("SIN_RAMP_TO;FROM_ACT;") + c.field2 + "\nEOF;;\n", *table, german);
    // NaN does not compare equal even to itself, so the marker for a refused field has to be
    // tested with isnan.
    if (std::isnan(c.value)) {
      EXPECT_EQ(load.errorNr, kLutErrField2Float32) << c.field2;
    } else {
      ASSERT_TRUE(load.loaded()) << c.field2;
      // Field 2 stores the float as raw bits, so the comparison is exact and allows no rounding
      // difference.
      EXPECT_EQ(table->LUT_Records[0].Field2, std::bit_cast<std::uint32_t>(c.value)) << c.field2;
    }
  }
  // "." groups thousands in this locale, yet a point never turns 20.5 into 205, nor 1.000 into 1000.
  auto table = std::make_unique<LutTable>();
  // An integer field takes no point at all, so 1.000 is refused instead of being read as 1 or
  // 1000, while a leading plus sign is accepted.
  EXPECT_EQ(LUT_ReadCsvBytes(csv("WAIT;TIME;1.000\nEOF;;\n"), *table, german).errorNr, kLutErrField2PositiveInt32);
  EXPECT_TRUE(LUT_ReadCsvBytes(csv("WAIT;TIME;+1000\nEOF;;\n"), *table, german).loaded());
  EXPECT_EQ(table->LUT_Records[0].Field2, 1000U);
}

}  // namespace
}  // namespace vkc
