#include "params/entry_descriptions.h"

#include "controls/control.h"
#include "params/parameter_engine.h"
#include "params/write_report.h"

namespace vkc {
namespace {

// "Target Object Temp [°C]" -> the caption and the unit.
qsizetype unitStart(const QString& caption) {
  const qsizetype open = caption.lastIndexOf(QLatin1Char('['));
  return open >= 0 && caption.endsWith(QLatin1Char(']')) ? open : -1;
}

}  // namespace

EntryDescriptions::EntryDescriptions(ParameterEngine& params) : params_(params) {}

QString EntryDescriptions::page(const BindingRow& row) { return row.page.join(QStringLiteral(" \u2192 ")); }

QString EntryDescriptions::setting(const BindingRow& row) {
  // As the write's summary and journal name it, so the review and the outcome read alike.
  return rowDisplayName(row);
}

QString EntryDescriptions::unit(const BindingRow& row) {
  const qsizetype open = unitStart(row.caption);
  return open >= 0 ? row.caption.mid(open + 1, row.caption.size() - open - 2) : QString();
}

QString EntryDescriptions::limits(const BindingRow& row) const {
  if (row.kind != RowKind::Numeric) return {};
  const sParLimits limits = params_.limits().PAR_LimitStoreGetLimit(row.parId, row.inst);
  const NumberText& numbers = params_.numbers();
  const QString range = QStringLiteral("%1 \u2026 %2");
  if (limits.isFloat()) return range.arg(numbers.generalFloat(limits.minFloat()), numbers.generalFloat(limits.maxFloat()));
  if (limits.isInteger()) {
    return range.arg(numbers.general(limits.minInt() * row.factor), numbers.general(limits.maxInt() * row.factor));
  }
  return QStringLiteral("not read");
}

QString EntryDescriptions::entryText(const BoundRow& bound) {
  if (!bound.input) return {};
  if (bound.input->kind() == ControlKind::ComboBox) {
    const int k = bound.input->selectedIndex();
    return k > 0 ? bound.input->items().value(k) : QString();
  }
  return bound.input->text();
}

}  // namespace vkc
