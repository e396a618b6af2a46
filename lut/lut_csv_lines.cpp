#include "lut/lut_csv_lines.h"

namespace vkc {

LutCsvLines splitLutCsvLines(const QString& text, qsizetype maxLines) {
  LutCsvLines result;
  // Blank lines are only counted until a line with content follows them: at the end of the
  // text they are dropped, and in between they are lines like any other. A blank line holds no
  // semicolon, so it fails to split whatever its blanks, and is kept as an empty line.
  qsizetype pendingBlanks = 0;
  auto take = [&](qsizetype start, qsizetype end) {
    const QStringView line = QStringView(text).mid(start, end - start);
    if (line.trimmed().isEmpty()) {
      ++pendingBlanks;
      return true;
    }
    if (result.lines.size() + pendingBlanks + 1 > maxLines) {
      result.tooMany = true;
      return false;
    }
    for (; pendingBlanks > 0; --pendingBlanks) result.lines.append(QString());
    result.lines.append(line.toString());
    return true;
  };
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
    if (!take(start, i)) return result;
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < text.size()) take(start, text.size());
  return result;
}

}  // namespace vkc
