#pragma once
// The table of a review (before a write, or a file against the controller): one row per entry
// with a check box, the marks in the last column, the notes above, and the accept and "Cancel"
// buttons below.

#include <QDialog>

#include <vector>

#include "controls/review_table.h"

class QTableWidget;

namespace vkc {

class ReviewDialog : public QDialog {
 public:
  ReviewDialog(const ReviewTable& table, QWidget* parent = nullptr);
  // The ticks as they stand, one per row of the table.
  std::vector<bool> ticks() const;

 private:
  void tickAll(bool ticked);

  QTableWidget* rows_ = nullptr;
};

}  // namespace vkc
