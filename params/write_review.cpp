/*
 * Builds the table shown before a write and turns the user's answer into the entries that the
 * write may send. askBeforeWrite takes one list from rows(), makes the table from it and later
 * matches the ticks against the same list, so a position means the same entry in both. The numeric
 * checks use the write's own reading of the text, and nothing here changes a box except
 * discardEntries. The choice leaves through EntryOwners::sendOnly, keyed by input control.
 */
#include "params/write_review.h"

#include "controls/control.h"
#include "controls/dialogs.h"
#include "params/entry_value.h"
#include "params/parameter_engine.h"

namespace vkc {

// Gives at most one finding: an unread type ends the check, unreadable text is no number, and only
// a readable entry is compared with its limited value.
NumberCheck checkNumber(ParameterEngine& params, const BindingRow& row, const QString& text) {
  NumberCheck check;
  const sParLimits limits = params.limits().PAR_LimitStoreGetLimit(row.parId, row.inst);
  if (!limits.isFloat() && !limits.isInteger()) {
    check.typeUnknown = true;
    return check;
  }
  const NumberText& numbers = params.numbers();
  // Read as the write reads it, so the review says exactly what would be sent.
  const std::optional<EntryValue> sent = entryValue(text, limits, row.factor, IntegerRounding::NearestEven, numbers);
  if (!sent) {
    check.notANumber = true;
  } else if (sent->isFloat) {
    // The text is read a second time without limits. If 500 is typed and entryValue yields 400,
    // the two differ and limitedTo becomes "400"; equal values leave it empty.
    const std::optional<float> entered = floatEntry(text, numbers);
    if (entered && *entered != sent->floatValue) check.limitedTo = numbers.generalFloat(sent->floatValue);
  } else {
    // Integers are compared as sent, after the factor was applied, and multiplied back for
    // display: with a factor of 0.5, a sent 50 is shown as 25.
    const std::optional<std::int32_t> entered = integerEntry(text, row.factor, IntegerRounding::NearestEven, numbers);
    if (entered && *entered != sent->intValue) check.limitedTo = numbers.general(sent->intValue * row.factor);
  }
  return check;
}

// An empty list means there is nothing to say about the number; table() relies on that when it
// counts marked rows.
QStringList numberMarks(const NumberCheck& check) {
  QStringList marks;
  if (check.limitedTo) marks.append(QStringLiteral("limited: %1 is sent").arg(*check.limitedTo));
  if (check.notANumber) marks.append(QStringLiteral("not a number: not sent"));
  if (check.typeUnknown) marks.append(QStringLiteral("limits not read: not sent"));
  return marks;
}

WriteReview::WriteReview(ParameterEngine& params) : params_(params), descriptions_(params) {}

std::vector<WriteReview::Row> WriteReview::rows() const {
  const EntryOwners& owners = params_.entries();
  // Read once before the loop, so all rows are judged against the same controller.
  const std::optional<std::int32_t> serial = owners.connectedSerialNumber();
  std::vector<Row> result;
  for (const EntryOwners::Entry& entry : owners.entries()) {
    Row row;
    row.entry = entry;
    // Other kinds of row keep the default NumberCheck, which produces no marks.
    if (entry.row->row->kind == RowKind::Numeric) row.number = checkNumber(params_, *entry.row->row, entry.row->input->text());
    const Unwritten reason = owners.reasonLeftOut(entry.owner, serial);
    if (reason != Unwritten::No) row.leftOut = reason;
    result.push_back(row);
  }
  return result;
}

// Adds exactly one line per row and keeps their order, because ticked() pairs answers with rows by
// index alone.
ReviewTable WriteReview::table(const std::vector<Row>& rows) const {
  ReviewTable table;
  table.title = QStringLiteral("Write Config");
  table.columns = {QStringLiteral("Page"),       QStringLiteral("Setting"),   QStringLiteral("Unit"),
                   QStringLiteral("Controller"), QStringLiteral("New value"), QStringLiteral("Limits")};
  table.acceptText = QStringLiteral("Write selected");
  qsizetype marked = 0;
  for (const Row& row : rows) {
    const BoundRow& bound = *row.entry.row;
    const BindingRow& binding = *bound.row;
    ReviewTableRow line;
    line.cells = {EntryDescriptions::page(binding), descriptions_.setting(binding), EntryDescriptions::unit(binding),
                  bound.label->text(),              EntryDescriptions::entryText(bound), descriptions_.limits(binding)};
    line.marks = numberMarks(row.number);
    // An empty leftOut equals neither reason, so an entry that would be sent gets no such mark.
    if (row.leftOut == Unwritten::OtherController) {
      const std::optional<std::int32_t>& serial = row.entry.owner.serialNumber;
      line.marks.append(QStringLiteral("made for serial number %1: not sent")
                            .arg(serial ? QString::number(*serial) : QStringLiteral("unknown")));
    }
    if (row.leftOut == Unwritten::OtherConverter) {
      line.marks.append(QStringLiteral("sensor set-up for another converter: not sent"));
    }
    if (row.entry.owner.source == EntrySource::File) {
      line.marks.append(QStringLiteral("from %1").arg(entrySourceText(EntrySource::File, row.entry.owner.fileName)));
    }
    // Counts rows, not marks: an entry that is both limited and from a file adds one.
    if (!line.marks.isEmpty()) ++marked;
    table.rows.push_back(line);
  }
  table.notes.append(QStringLiteral("%1 %2 waiting to be written; unticked entries stay in their boxes.")
                         .arg(rows.size())
                         .arg(QLatin1String(rows.size() == 1 ? "entry" : "entries")));
  if (marked > 0) table.notes.append(QStringLiteral("%1 marked: see the last column.").arg(marked));
  return table;
}

// With three rows and the ticks {true, false}, only the first row is returned: the second is
// unticked and the third has no answer.
QHash<const Control*, QString> WriteReview::ticked(const std::vector<Row>& rows, const std::vector<bool>& ticks) {
  QHash<const Control*, QString> result;
  // A row the answer does not cover was not ticked: nothing goes that the user did not see.
  for (std::size_t i = 0; i < rows.size() && i < ticks.size(); ++i) {
    // The text comes from the reviewed row, not from the box, so it is the text the user agreed
    // to.
    if (ticks[i]) result.insert(rows[i].entry.row->input, rows[i].entry.text);
  }
  return result;
}

bool WriteReview::askBeforeWrite(Dialogs& dialogs, Control& status) {
  const std::vector<Row> pending = rows();
  if (pending.empty()) return true;
  // No value means cancelled; a list without a single tick is a different answer, handled further
  // down with its own message.
  const std::optional<std::vector<bool>> ticks = dialogs.reviewTable(table(pending));
  if (!ticks) {
    status.setText(QStringLiteral("Write Config cancelled: nothing was written, every entry stays in its box"));
    return false;
  }
  QHash<const Control*, QString> chosen = ticked(pending, *ticks);
  if (chosen.isEmpty()) {
    status.setText(QStringLiteral("Write Config: no entry ticked, nothing was written"));
    return false;
  }
  // Reached only when something was ticked, so a cancelled or empty review hands no selection to
  // the owners.
  params_.entries().sendOnly(std::move(chosen));
  return true;
}

void discardEntries(ParameterEngine& params, Dialogs& dialogs, Control& status) {
  // The loop below walks this local list, so emptying boxes cannot disturb it, whatever that does
  // to the owners' own entries.
  const std::vector<EntryOwners::Entry> entries = params.entries().entries();
  if (entries.empty()) {
    status.setText(QStringLiteral("Discard Entries: no entry to discard"));
    return;
  }
  const QString count = QStringLiteral("%1 %2").arg(entries.size()).arg(QLatin1String(entries.size() == 1 ? "entry" : "entries"));
  // Entries typed on many pages go at once: the user confirms, and No keeps them.
  const MessageResult answer = dialogs.showMessage(
      {QStringLiteral("Empty every \"New\" box (%1 on all pages)? The entries are not written.").arg(count),
       QStringLiteral("Discard Entries"), MessageButtons::YesNo, MessageIcon::Warning, {}, MessageResult::No});
  // Whatever the answer, only an explicit Yes empties the boxes.
  if (answer != MessageResult::Yes) return;
  for (const EntryOwners::Entry& entry : entries) {
    Control& input = *entry.row->input;
    if (input.kind() == ControlKind::ComboBox) {
      input.setSelectedIndex(0);
    } else {
      input.setText(QString());
    }
  }
  status.setText(QStringLiteral("Discard Entries: %1 discarded").arg(count));
}

}  // namespace vkc
