#pragma once
// A read-only list whose lines are shown in columns that fill the width of the window. A line's
// columns are separated by two blanks ("2027-01-04 13:52:10  Link lost at 13:52:10"); the last
// column takes the rest of the line and the width that is left. A text wider than its column
// ends in "…", and its tooltip holds the whole line, shown as plain text.

#include <QStringList>

class QTreeWidget;

namespace vkc {

class Control;

// The separator of a line's columns.
inline constexpr char kColumnSeparator[] = "  ";

// An empty list with these column headers.
QTreeWidget* createColumnList(const QStringList& headers);

// Shows `control`'s items in `list`, one row per item, and keeps the newest in view while the
// reader has not scrolled away from it.
void bindColumnList(QTreeWidget& list, Control& control);

// The columns of one line: split at the first separators only, so the last column keeps
// whatever blanks the rest of the line has.
QStringList columnsOf(const QString& line, int columnCount);

}  // namespace vkc
