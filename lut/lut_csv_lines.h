#pragma once
// The lines of a lookup-table file's text, counted while they are split: a file of a few
// megabytes of blank lines would otherwise become millions of strings before its line count
// could refuse it.

#include <QString>
#include <QStringList>

namespace vkc {

struct LutCsvLines {
  QStringList lines;     // without their ends (LF, CR LF or CR); blank lines at the end dropped
  bool tooMany = false;  // more than the lines asked for: `lines` then holds only the first ones
};

// Splits `text` into at most `maxLines` lines. Blank lines (nothing but white space) at the end
// of the text are never stored, however many there are.
LutCsvLines splitLutCsvLines(const QString& text, qsizetype maxLines);

}  // namespace vkc
