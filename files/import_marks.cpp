#include "files/import_marks.h"

#include <algorithm>

#include "controls/control.h"
#include "files/ini_rows.h"

namespace vkc {

bool ImportMarks::holdsEntry(const BoundRow& row) {
  if (row.row->kind == RowKind::Selection) return row.input->selectedIndex() > 0;
  return !row.input->text().isEmpty();
}

void ImportMarks::unmarkWhere(bool (*condition)(const BoundRow&)) {
  const auto gone = std::remove_if(marked_.begin(), marked_.end(), [condition](const BoundRow* row) {
    // The colour is reset while the row is being dropped, so no label stays marked without being
    // listed.
    if (!condition(*row)) return false;
    row->label->setBackColor(colors::kDefault);
    return true;
  });
  marked_.erase(gone, marked_.end());
}

void ImportMarks::take(const ImportSummary& summary) {
  unmarkWhere([](const BoundRow&) { return true; });
  marked_ = summary.differing;
  for (const BoundRow* row : marked_) row->label->setBackColor(kDiffering);
  refresh();
}

void ImportMarks::refresh() {
  unmarkWhere([](const BoundRow& row) { return !holdsEntry(row); });
}

}  // namespace vkc
