/*
 * Turns each bound input into at most one dump line, passed to the addLine_ callback; both
 * handlers return false whether or not a line was added.
 */
#include "files/dump_rows.h"

#include "controls/control.h"
#include "params/entry_value.h"
#include "params/limits_store.h"

namespace vkc {

bool DumpRows::numeric(const BoundRow& bound) {
  if (!bound.input) return false;
  const BindingRow& row = *bound.row;
  const sParLimits limits = limits_.PAR_LimitStoreGetLimit(row.parId, row.inst);
  if (!limits.isFloat() && !limits.isInteger()) {
    bound.input->setText(QStringLiteral("Typ Err"));
    return false;
  }
  // Text that gives no value adds no line and stays in its box.
  const std::optional<EntryValue> value =
      entryValue(bound.input->text(), limits, row.factor, IntegerRounding::TowardZero, numbers_);
  if (value) addLine_(row.parId, row.inst, value->word);
  return false;
}

bool DumpRows::selection(const BoundRow& bound) {
  const int k = bound.input->selectedIndex();
  // Index 0 or below means no choice. With offset 4, index 1 dumps 4 and index 2 dumps 5.
  if (k >= 1) addLine_(bound.row->parId, bound.row->inst, static_cast<std::uint32_t>(bound.row->offset + k - 1));
  return false;
}

}  // namespace vkc
