/*
 * Does the row work of the sweeps that read values, write entries, validate entries and read
 * limits. The limits store links them: the limits sweep fills it, and numeric writing and
 * validation look up a parameter's type and range there, so they can judge an entry only after its
 * limits were read. A write reports each entry it sends and empties the input only when the set
 * succeeded, which leaves failed entries in place for another try. Returning true from a numeric
 * or selection row stops the sweep.
 */
#include "params/sweep_modes.h"

#include <QByteArray>

#include <algorithm>

#include "controls/colors.h"
#include "controls/control.h"
#include "link/link_state.h"
#include "params/bulk_read.h"
#include "params/display_string.h"
#include "params/entry_owners.h"
#include "params/entry_value.h"
#include "params/limits_store.h"
#include "params/number_text.h"
#include "params/parameter_access.h"
#include "link/request_layer.h"

namespace vkc {

std::optional<QByteArray> displayTextBytes(const QString& text) {
  // With 231 characters and the terminating zero that the write adds, the 232 bytes of the
  // controller are just filled.
  if (text.size() > kMaxDisplayTextLength) return std::nullopt;
  QByteArray bytes;
  bytes.reserve(text.size());
  for (const QChar c : text) {
    // One character above code 255 refuses the whole text, so nothing is sent with characters
    // replaced or missing.
    if (c.unicode() > 255) return std::nullopt;
    bytes.append(static_cast<char>(c.unicode()));
  }
  return bytes;
}

// ---- reading

bool ReadRowsHandler::numeric(const BoundRow& bound) {
  // A row with an input holds a setting, not a live value, so the cyclic read passes over it.
  if (liveValuesOnly_ && bound.input) return false;
  const BindingRow& row = *bound.row;
  // This only registers the row with the label that belongs to it; the value itself is not read
  // here.
  bulk_.registerNumeric(row.inst, row.parId, row.factor, row.nbDeci, *bound.label);
  return false;
}

bool ReadRowsHandler::selection(const BoundRow& bound) {
  if (liveValuesOnly_) return false;
  const BindingRow& row = *bound.row;
  bulk_.registerSelection(row.inst, row.parId, row.offset, *bound.label, *bound.input);
  return false;
}

void ReadRowsHandler::text(const BoundRow& bound) {
  if (liveValuesOnly_) return;
  // The buffer starts zeroed and the text ends at the first zero, or at the end of the buffer if
  // there is none. Latin-1 turns each byte into one character, the reverse of displayTextBytes.
  BigParBuffer buffer{};
  access_.BIG_PAR_Get(static_cast<std::uint16_t>(bound.row->parId), bound.row->inst, buffer);
  const auto end = std::find(buffer.begin(), buffer.end(), std::uint8_t{0});
  bound.label->setText(QString::fromLatin1(reinterpret_cast<const char*>(buffer.data()), end - buffer.begin()));
}

// ---- writing

WrittenEntry WriteRowsHandler::startEntry(const BoundRow& bound, const Control& input, const QString& before) const {
  WrittenEntry entry;
  entry.row = bound.row;
  // An entry without a known owner keeps an empty one, which the journal lists as coming from the
  // window.
  if (const EntryOwner* owner = owners_.ownerOf(input)) entry.owner = *owner;
  entry.before = before;
  return entry;
}

void WriteRowsHandler::finishEntry(WrittenEntry entry, bool failed) {
  if (failed) {
    // Call this right after the set, before another request, because it asks for the last error
    // answer. An error code means the controller refused the value; no code means no
    // acknowledgement came. After a success the result set earlier, such as Limited, stands.
    entry.error = access_.requests().lastErrorAnswer();
    entry.result = entry.error ? WriteResult::Refused : WriteResult::NotAcknowledged;
  }
  report_.add(std::move(entry));
}

bool WriteRowsHandler::numeric(const BoundRow& bound) {
  if (!bound.input || owners_.withholds(*bound.input)) return false;
  const BindingRow& row = *bound.row;
  Control& box = *bound.input;
  const sParLimits limits = limits_.PAR_LimitStoreGetLimit(row.parId, row.inst);
  if (!limits.isFloat() && !limits.isInteger()) {
    box.setText(kTypeErrorText);
    return false;
  }
  const std::optional<EntryValue> value =
      entryValue(box.text(), limits, row.factor, IntegerRounding::NearestEven, numbers_);
  // Text that is no number is reported even without a connection, since this comes before the link
  // check; an empty box is simply no entry.
  if (!value) {
    if (!box.text().isEmpty()) report_.addNotANumber(row, box);
    return false;
  }
  // Without a connection nothing is acknowledged: the entry stays for a write that can send it.
  if (!link_.gbServiceComOK) return false;

  // What the entry asked for before the limits had their say, to tell a limited one.
  bool limited = false;
  // The entry is parsed again without limits and compared with the value to be sent: 150 typed
  // against a maximum of 100 gives 150 and 100, so it counts as limited.
  if (value->isFloat) {
    const std::optional<float> asked = floatEntry(box.text(), numbers_);
    limited = asked && *asked != value->floatValue;
  } else {
    const std::optional<std::int32_t> asked =
        integerEntry(box.text(), row.factor, IntegerRounding::NearestEven, numbers_);
    // An entry that entryValue accepted but that gives no integer by itself was changed on the way
    // too, so it also counts as limited.
    limited = !asked || *asked != value->intValue;
  }
  const NumberText invariant = NumberText::invariant();
  // The old value comes from the label's tag and is turned into the invariant number format, so
  // the journal reads the same whatever format the window uses.
  WrittenEntry entry = startEntry(bound, box, NumberText::translate(bound.label->tag(), numbers_, invariant));
  entry.typed = box.text();
  // Float values are sent as typed: the factor only scales integer device units.
  const double shown = value->isFloat ? static_cast<double>(value->floatValue) : value->intValue * row.factor;
  entry.after = value->isFloat ? invariant.generalFloat(value->floatValue) : invariant.general(shown);
  if (limited) {
    entry.result = WriteResult::Limited;
    // This one keeps the window's number format, because it is meant for the summary and not for
    // the journal.
    entry.limitedTo = value->isFloat ? numbers_.generalFloat(value->floatValue) : numbers_.general(shown);
  }

  // A true result means failure. The report is told before the early return, so the entry that
  // stops the sweep is listed as well.
  const bool failed = access_.PAR_Set(row.parId, row.inst, value->word);
  finishEntry(std::move(entry), failed);
  if (failed) return true;

  if (value->isFloat) {
    // The text is rounded to the row's decimals while the tag keeps the fuller value, from which
    // the next write takes its value before.
    bound.label->setText(numbers_.showFloat(value->floatValue, row.nbDeci));
    bound.label->setTag(numbers_.generalFloat(value->floatValue));
  } else {
    bound.label->setText(numbers_.show(shown, row.nbDeci));
    bound.label->setTag(numbers_.general(shown));
  }
  box.setText(QString());
  return false;
}

bool WriteRowsHandler::skips(const BindingRow& row) const { return row.block == RowBlock::DeviceAddress; }

bool WriteRowsHandler::selection(const BoundRow& bound) {
  Control& list = *bound.input;
  const int k = list.selectedIndex();
  // Index 0 stands for no choice and a negative index for no selection, so neither is sent.
  if (k <= 0 || owners_.withholds(list) || !link_.gbServiceComOK) return false;
  // The first real choice has index 1 and maps to the offset itself: with an offset of 5, index 3
  // sends 7.
  const std::int32_t value = bound.row->offset + k - 1;
  WrittenEntry entry = startEntry(bound, list, bound.label->text());
  entry.typed = list.items().value(k);
  entry.after = entry.typed;
  const bool failed = access_.PAR_Set(bound.row->parId, bound.row->inst, static_cast<std::uint32_t>(value));
  finishEntry(std::move(entry), failed);
  // The list keeps its choice after a failure, so the next write sends it again.
  if (failed) return true;
  bound.label->setText(list.items().value(k));
  list.setSelectedIndex(0);
  return false;
}

void WriteRowsHandler::text(const BoundRow& bound) {
  Control& box = *bound.input;
  if (box.text().isEmpty() || owners_.withholds(box) || !link_.gbServiceComOK) return;
  // A text the controller cannot take stays in its box, pink, rather than vanish unsent; one
  // whose write was not acknowledged stays for the next write.
  const std::optional<QByteArray> bytes = displayTextBytes(box.text());
  if (!bytes || check_DisplayString(*bytes)) return;
  // The zero is added after the checks, as it is part of what is sent but not of the text itself.
  QByteArray terminated = *bytes;
  terminated.append('\0');
  WrittenEntry entry = startEntry(bound, box, bound.label->text());
  entry.typed = box.text();
  entry.after = box.text();
  const bool failed = access_.Big_PAR_Set(static_cast<std::uint16_t>(bound.row->parId), bound.row->inst,
                                          reinterpret_cast<const std::uint8_t*>(terminated.constData()),
                                          static_cast<std::size_t>(terminated.size()));
  finishEntry(std::move(entry), failed);
  if (failed) return;
  bound.label->setText(box.text());
  box.setText(QString());
}

// ---- validation

bool ValidateRowsHandler::numeric(const BoundRow& bound) {
  if (!bound.input) return false;
  Control& box = *bound.input;
  if (box.text().isEmpty()) {
    box.setBackColor(colors::kDefault);
    return false;
  }
  const BindingRow& row = *bound.row;
  const sParLimits limits = limits_.PAR_LimitStoreGetLimit(row.parId, row.inst);
  bool valid = false;
  if (limits.isFloat()) {
    const std::optional<float> value = floatEntry(box.text(), numbers_);
    valid = value && *value <= limits.maxFloat() && *value >= limits.minFloat();
  } else if (limits.isInteger()) {
    const std::optional<std::int32_t> value =
        integerEntry(box.text(), row.factor, IntegerRounding::TowardZero, numbers_);
    valid = value && *value <= limits.maxInt() && *value >= limits.minInt();
  } else {
    // The colour is left as it was, since without a type the entry is neither right nor wrong.
    return false;  // no limits known yet: nothing to judge by
  }
  box.setBackColor(valid ? owners_.restingColor(box) : colors::kInvalidEntry);
  return false;
}

void ValidateRowsHandler::text(const BoundRow& bound) {
  Control& box = *bound.input;
  if (box.text().isEmpty()) {
    box.setBackColor(colors::kDefault);
    return;
  }
  const std::optional<QByteArray> bytes = displayTextBytes(box.text());
  // These are the checks the text write makes before sending, so a pink box is one that the write
  // would leave unsent.
  const bool valid = bytes && !check_DisplayString(*bytes);
  box.setBackColor(valid ? owners_.restingColor(box) : colors::kInvalidEntry);
}

// ---- limits

bool ReadLimitsRowsHandler::numeric(const BoundRow& bound) {
  limits_.PAR_ReadLimitAndStore(access_, bound.row->parId, bound.row->inst);
  // The link is checked after the read, so a connection lost during it ends the sweep here instead
  // of trying all the remaining rows.
  return !link_.gbServiceComOK;
}

}  // namespace vkc
