#pragma once
// The label beside every input whose imported value differs from the controller's shows a
// marking colour, so the changes a "Write Config" would make stand out; the mark goes with
// the entry (written, or cleared by the user). Which controller an imported entry belongs to
// is kept with every other entry's owner.

#include <QColor>

#include <vector>

#include "controls/colors.h"

namespace vkc {

struct BoundRow;
struct ImportSummary;

class ImportMarks {
 public:
  // The label colour of a row whose imported value differs from the controller's.
  static inline const QColor kDiffering = colors::kYellow;

  // Marks this import's differing rows instead of the previous import's.
  void take(const ImportSummary& summary);
  // Unmarks the rows whose entry is gone.
  void refresh();

 private:
  static bool holdsEntry(const BoundRow& row);
  void unmarkWhere(bool (*condition)(const BoundRow&));

  std::vector<const BoundRow*> marked_;
};

}  // namespace vkc
