#pragma once
// Input files for the phases of the fault matrix, and the checks that a file the tool wrote is
// whole: each returns what is wrong with the file, empty when it is complete.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <string>

#include "params/binding_table.h"
#include "tests/support/file_bytes.h"

namespace vkc::test {

// An Intel HEX file of `size` bytes in records of 16, with the end record.
inline QByteArray intelHex(int size) {
  QByteArray text;
  for (int address = 0; address < size; address += 16) {
    const int count = std::min(16, size - address);
    QByteArray record;
    record.append(static_cast<char>(count));
    record.append(static_cast<char>(address >> 8));
    record.append(static_cast<char>(address & 0xFF));
    record.append('\0');
    for (int i = 0; i < count; ++i) record.append(static_cast<char>((address + i) * 7 & 0xFF));
    unsigned sum = 0;
    for (char byte : record) sum += static_cast<unsigned char>(byte);
    record.append(static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF));
    text += ':' + record.toHex().toUpper() + "\r\n";
  }
  return text + ":00000001FF\r\n";
}

// A lookup table of `records` records: WAIT lines and the EOF line.
inline QByteArray lookupTable(int records) {
  QByteArray text = "Instruction;Field 1;Field 2\n";
  for (int i = 1; i < records; ++i) text += "WAIT;TIME;" + QByteArray::number(i) + "\n";
  return text + "EOF;;\n";
}

// The lines of a text that must end with a line end (a last line without one was cut).
inline std::string splitWholeLines(const QByteArray& text, QList<QByteArray>& lines) {
  if (text.isEmpty()) return "empty";
  if (!text.endsWith('\n')) return "the last line is cut";
  lines = text.left(text.size() - 1).split('\n');
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }
  return {};
}

// A configuration export: both sections and every row of the table as a key, once.
inline std::string incompleteIni(const QByteArray& text, const BindingTable& table) {
  QList<QByteArray> lines;
  if (std::string why = splitWholeLines(text, lines); !why.empty()) return why;
  if (lines.front() != "[SRV_PAR]") return "does not start with [SRV_PAR]";
  if (!lines.contains("[BIG_PAR]")) return "no [BIG_PAR]";
  QSet<QString> keys;
  for (const QByteArray& line : lines) {
    if (line.startsWith('[')) continue;
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0) return "a line without a key: " + line.toStdString();
    const QString key = QString::fromLatin1(line.left(equals));
    if (keys.contains(key)) return "key twice: " + key.toStdString();
    keys.insert(key);
  }
  for (const BindingRow& row : table.rows()) {
    if (!keys.contains(row.label)) return "missing key " + row.label.toStdString();
  }
  return {};
}

// A settings dump: whole lines of 26 upper-case hexadecimal digits.
inline std::string incompleteDump(const QByteArray& text) {
  if (text.size() % 28 != 0) return "a cut line";
  static const QRegularExpression line(QStringLiteral("^([0-9A-F]{26}\r\n)*$"));
  return line.match(QString::fromLatin1(text)).hasMatch() ? std::string() : "a malformed line";
}

// A real-time recorder log: the header, then data rows and connection-loss rows, all whole.
inline std::string incompleteRecorderLog(const QByteArray& text) {
  QList<QByteArray> lines;
  if (std::string why = splitWholeLines(text, lines); !why.empty()) return why;
  if (!lines.front().startsWith("DateTime; ms; Time; id;")) return "no header";
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].split(';');
    const bool lost = fields.size() == 4 && fields[3] == "Connection Lost!";
    if (!lost && fields.size() != 10) return "row " + std::to_string(i) + " is not whole: " + lines[i].toStdString();
  }
  return {};
}

}  // namespace vkc::test
