/*
 * Walks the binding table once and pairs each row with its label and, where it has one, its input
 * control.
 */
#include "params/bound_controls.h"

#include "controls/control_model.h"

namespace vkc {

std::vector<BoundRow> createBoundControls(ControlModel& controls, const BindingTable& table) {
  std::vector<BoundRow> rows;
  rows.reserve(table.rows().size());
  for (const BindingRow& row : table.rows()) {
    BoundRow bound;
    // Points into the table, which must therefore outlive the returned rows.
    bound.row = &row;
    bound.label = &controls.add(ControlKind::Label, row.label);
    bound.label->setText(row.initialText);
    if (row.kind == RowKind::Selection) {
      bound.input = &controls.add(ControlKind::ComboBox, row.input);
      // A list filled at run time has no entries yet and starts with this empty item alone.
      QStringList items{QString()};
      for (const SelectionEntry& entry : table.listOf(row).entries) items.append(entry.text);
      bound.input->setItems(items);
      bound.input->setSelectedIndex(0);
    } else if (row.hasInput()) {
      bound.input = &controls.add(ControlKind::TextBox, row.input);
      bound.input->setText(QString());
    }
    rows.push_back(bound);
  }
  return rows;
}

}  // namespace vkc
