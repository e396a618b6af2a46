#pragma once
// What imports leave in the inputs, until it is written or dropped: every imported entry with
// the serial number of the controller it was checked against (the one connected at the
// import), so that a write can tell whether it still talks to that controller; and the label
// beside every input whose imported value differs from the controller's shows a marking
// colour, so the changes a "Write Config" would make stand out.

#include <QColor>

#include <cstdint>
#include <optional>
#include <vector>

#include "controls/colors.h"

namespace vkc {

struct BoundRow;
struct ImportSummary;

class ImportMarks {
 public:
  // The label colour of a row whose imported value differs from the controller's.
  static inline const QColor kDiffering = colors::kYellow;

  struct Entry {
    const BoundRow* row = nullptr;
    std::optional<std::int32_t> serialNumber;  // none: no controller's number was known
  };

  // Marks this import's differing rows instead of the previous import's, and adds its
  // entries to those still waiting from earlier imports (a row imported again takes the new
  // serial number).
  void take(const ImportSummary& summary, std::optional<std::int32_t> serialNumber);
  // Forgets the rows whose entry is gone (written, or cleared by the user).
  void refresh();

  // The imported entries that are still in their inputs.
  const std::vector<Entry>& entries() const { return imported_; }

 private:
  static bool holdsEntry(const BoundRow& row);
  void unmarkWhere(bool (*condition)(const BoundRow&));

  std::vector<Entry> imported_;
  std::vector<const BoundRow*> marked_;
};

}  // namespace vkc
