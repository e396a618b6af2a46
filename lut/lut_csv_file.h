#pragma once
// Reading a lookup-table CSV file: the title line, the lines split at their first two
// semicolons, each translated into a record, and the CRC that closes the table. A file is
// taken whole or not at all: the table in memory changes only when every line was good, so a
// bad file never spoils the table loaded before it.
//
// The text may be UTF-8 (with or without a byte order mark), UTF-16/32 with a byte order mark
// or Latin-1, with LF, CR LF or CR line ends; blank lines at the end of the file are ignored.

#include <QByteArray>
#include <QString>

#include "lut/lut_enumeration.h"
#include "lut/lut_table.h"

namespace vkc {

struct LutCsvLoad {
  enum class Outcome {
    Loaded,
    TitleWrong,        // the first line is not the title
    ReadError,         // the file cannot be read, or a line cannot be split into three fields
    TooLong,           // more data lines than the table holds
    NoEof,             // no EOF line: the controller would find no end and no CRC
    EnumerationError,  // a line cannot be translated
  };

  Outcome outcome = Outcome::Loaded;
  QString message;   // for the message box; empty once loaded
  QString infoText;  // for the info label
  int errorNr = 0;   // an enumeration error's number
  int line = 0;      // the line it concerns (the title is line 1), 0 for the file as a whole

  bool loaded() const { return outcome == Outcome::Loaded; }
};

// The first line of every table file.
inline constexpr char kLutCsvTitle[] = "Instruction;Field 1;Field 2";
// Larger files cannot hold a table of 8192 lines.
inline constexpr qint64 kLutCsvMaxBytes = 4 * 1024 * 1024;

// Reads the file and, when it is good, replaces `table` with it (sealed with its CRC).
LutCsvLoad LUT_ReadCsvFile(const QString& path, LutTable& table, const LutNumberReader& numbers = {});
// The same for the file's bytes.
LutCsvLoad LUT_ReadCsvBytes(const QByteArray& bytes, LutTable& table, const LutNumberReader& numbers = {});

}  // namespace vkc
