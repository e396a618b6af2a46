#pragma once
// A table of entries for the user to look over and tick before something is done with them
// (the entries a write would send, a file's values that differ from the controller's). Plain
// texts only: the rows are worked out below the window, the window just shows them.

#include <QString>
#include <QStringList>

#include <vector>

namespace vkc {

struct ReviewTableRow {
  QStringList cells;  // one text per column
  QStringList marks;  // what the user should notice about this row; empty: nothing
  bool ticked = true;
};

struct ReviewTable {
  QString title;
  QStringList columns;
  std::vector<ReviewTableRow> rows;
  QStringList notes;       // counts and warnings shown above the table
  QString acceptText;      // the button that carries out the ticked rows, e.g. "Write selected"
};

}  // namespace vkc
