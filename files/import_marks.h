#pragma once
// What an import leaves in the inputs, until it is written or dropped: the label beside every
// input whose imported value differs from the controller's shows a marking colour, so the
// changes a "Write Config" would make stand out; and the first write after an import is told
// to back up the controller's configuration.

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

  // Forgets the previous import's marks and marks this one's differing rows.
  void take(const ImportSummary& summary);
  // Unmarks the rows whose entry is gone (written, or cleared by the user).
  void refresh();

  // An import filled inputs that still hold their entries and no backup was taken for it.
  bool backupDue() const;
  void backupTaken() { backupDue_ = false; }

 private:
  static bool holdsEntry(const BoundRow& row);
  void unmarkWhere(bool (*condition)(const BoundRow&));

  std::vector<const BoundRow*> imported_;
  std::vector<const BoundRow*> marked_;
  bool backupDue_ = false;
};

}  // namespace vkc
