#include "lut/lut_csv_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "feature/file_target.h"
#include "lut/lut_csv_lines.h"

namespace vkc {
namespace {

LutCsvLoad failure(LutCsvLoad::Outcome outcome, QString message, QString infoText, int line = 0) {
  LutCsvLoad load;
  load.outcome = outcome;
  load.message = std::move(message);
  load.infoText = std::move(infoText);
  load.line = line;
  return load;
}

LutCsvLoad readError(QString message, int line = 0) {
  return failure(LutCsvLoad::Outcome::ReadError, std::move(message), QStringLiteral("CSV File read Error!"), line);
}

// A byte order mark names the encoding (the title's "I" also reveals UTF-16 and UTF-32 without
// one); otherwise UTF-8 when the bytes are valid UTF-8, else Latin-1, which every byte is.
QString decode(const QByteArray& bytes) {
  if (const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes, u'I')) {
    QStringDecoder decoder(*encoding);  // drops the byte order mark
    QString text = decoder(bytes);
    // The detected encoding is only a first try: if decoding with it reports an error, the bytes
    // go through the UTF-8 and Latin-1 attempts below.
    if (!decoder.hasError()) return text;
  }
  QStringDecoder utf8(QStringConverter::Utf8);
  QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes);
}

// The instruction text of a data line: all before the first semicolon.
QString instructionOf(const QString& line) { return line.left(line.indexOf(QLatin1Char(';'))); }

}  // namespace

LutCsvLoad LUT_ReadCsvFile(const QString& path, LutTable& table, const LutNumberReader& numbers) {
  // Opened without waiting and only if it is a regular file: a FIFO or device chosen in the
  // file dialog would otherwise hold the window.
  QString refused;
  const int fd = openRegularFileForReading(path, std::numeric_limits<qint64>::max(), &refused);
  if (fd < 0) return readError(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, refused));
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return readError(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, file.errorString()));
  }
  // Read in pieces: asking for the whole bound at once would allocate it for every load,
  // however short the file, and a block that large freed again and again leaves the heap
  // fragmented (resident memory then grows with every table loaded).
  QByteArray bytes;
  constexpr qint64 kPiece = 64 * 1024;
  while (bytes.size() <= kLutCsvMaxBytes) {
    const QByteArray piece = file.read(std::min(kPiece, kLutCsvMaxBytes + 1 - bytes.size()));
    if (piece.isEmpty()) break;
    bytes += piece;
  }
  if (file.error() != QFileDevice::NoError) {
    return readError(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, file.errorString()));
  }
  if (bytes.size() > kLutCsvMaxBytes) {
    return failure(LutCsvLoad::Outcome::TooLong,
                   QStringLiteral("The file \"%1\" is larger than any Lookup Table file can be (%2 MiB).")
                       .arg(path)
                       .arg(kLutCsvMaxBytes / (1024 * 1024)),
                   QStringLiteral("CSV File too long!"));
  }
  return LUT_ReadCsvBytes(bytes, table, numbers);
}

LutCsvLoad LUT_ReadCsvBytes(const QByteArray& bytes, LutTable& table, const LutNumberReader& numbers) {
  // The title and at most as many data lines as a table holds; one more is enough to refuse it.
  const LutCsvLines split = splitLutCsvLines(decode(bytes), static_cast<qsizetype>(LutTable::kRecords) + 1);
  const QStringList& lines = split.lines;
  if (lines.isEmpty() || lines.first() != QLatin1String(kLutCsvTitle)) {
    return failure(LutCsvLoad::Outcome::TitleWrong,
                   QStringLiteral("The Title of the CSV File must be 'Instruction;Field 1;Field 2'."),
                   QStringLiteral("CSV Title is wrong!"));
  }
  if (split.tooMany) {
    return failure(LutCsvLoad::Outcome::TooLong,
                   QStringLiteral("The CSV File has more data lines than a Lookup Table holds (%1).")
                       .arg(LutTable::kRecords),
                   QStringLiteral("CSV File too long!"));
  }
  const bool hasEof = std::any_of(lines.begin() + 1, lines.end(),
                                  [](const QString& line) { return instructionOf(line) == QLatin1String("EOF"); });
  if (!hasEof) {
    return failure(LutCsvLoad::Outcome::NoEof,
                   QStringLiteral("The CSV File has no EOF line. A Lookup Table must end with the line 'EOF;;'."),
                   QStringLiteral("EOF Line missing!"));
  }

  // Translated aside, so that a failing line leaves the table as it was.
  auto loaded = std::make_unique<LutTable>();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& text = lines[i];
    const int line = static_cast<int>(i) + 1;
    const qsizetype first = text.indexOf(QLatin1Char(';'));
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char(';'), first + 1);
    if (second < 0) {
      return readError(
          QStringLiteral("Line %1 cannot be split into Instruction, Field 1 and Field 2: it needs two semicolons.")
              .arg(line),
          line);
    }
    int errorNr = 0;
    if (LUT_EnummerateAndSave(*loaded, text.left(first), text.mid(first + 1, second - first - 1),
                              text.mid(second + 1), errorNr, numbers) != 0) {
      LutCsvLoad load = failure(LutCsvLoad::Outcome::EnumerationError, LUT_EnumerationErrorText(errorNr, line),
                                QStringLiteral("Error during Enumeration."), line);
      load.errorNr = errorNr;
      return load;
    }
  }
  LUT_AddCRC_ToTable(*loaded);
  table = *loaded;
  LutCsvLoad load;
  load.infoText = QStringLiteral("Lookup Table loaded successfully");
  return load;
}

}  // namespace vkc
