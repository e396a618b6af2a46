#pragma once
// The review before "Write Config": every entry waiting in its box, one row each, with what
// the user should know before sending it (it would be limited, it is no number, it was made
// for another controller, the file it came from). The user's ticks decide which entries the
// write sends; the unticked ones stay in their boxes for later.

#include <QHash>

#include <vector>

#include "controls/review_table.h"
#include "params/entry_descriptions.h"
#include "params/entry_owners.h"

namespace vkc {

class Control;
class Dialogs;
class ParameterEngine;

// What the write would make of a numeric row's entry `text`.
struct NumberCheck {
  bool notANumber = false;
  bool typeUnknown = false;          // the controller's type of the value was not read
  std::optional<QString> limitedTo;  // the value the write would send instead of the entry
};
NumberCheck checkNumber(ParameterEngine& params, const BindingRow& row, const QString& text);
// The marks of such a check, as the review tables show them.
QStringList numberMarks(const NumberCheck& check);

class WriteReview {
 public:
  explicit WriteReview(ParameterEngine& params);

  // What the review notices about one entry.
  struct Row {
    EntryOwners::Entry entry;
    NumberCheck number;
    std::optional<Unwritten> leftOut;  // why the write would leave it out
  };
  // Every pending entry, in the order of the binding table.
  std::vector<Row> rows() const;
  ReviewTable table(const std::vector<Row>& rows) const;
  // The entries of the ticked rows, by their inputs.
  static QHash<const Control*, QString> ticked(const std::vector<Row>& rows, const std::vector<bool>& ticks);

  // Shows the review of the pending entries (none pending: nothing to show) and makes the next
  // write send only the ticked ones, as they were shown. False when the user cancelled or ticked nothing: the
  // write is not to run; `status` then says why.
  bool askBeforeWrite(Dialogs& dialogs, Control& status);

 private:
  ParameterEngine& params_;
  EntryDescriptions descriptions_;
};

// "Discard Entries": after the user agrees, empties every "New" box (a list goes back to its
// empty entry); `status` says how many went.
void discardEntries(ParameterEngine& params, Dialogs& dialogs, Control& status);

}  // namespace vkc
