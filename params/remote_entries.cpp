#include "params/remote_entries.h"

#include "controls/colors.h"
#include "controls/control.h"
#include "feature/remote_commands.h"
#include "params/parameter_engine.h"

namespace vkc {

QString SeSoTCP_SetTextBox(ParameterEngine& params, Control& box, const QString& value) {
  box.setText(value);
  params.entries().claim(box, EntrySource::Remote);
  params.PAR_Config(ParConfigMode::Validate);
  return box.backColor() == colors::kInvalidEntry ? QStringLiteral("Error value out of Range") : QStringLiteral("OK");
}

QString SeSoTCP_SetComboBox(ParameterEngine& params, Control& combo, const QString& value) {
  const int index = combo.items().indexOf(value);
  if (index >= 0) {
    combo.setSelectedIndex(index);
    params.entries().claim(combo, EntrySource::Remote);
  }
  const bool chosen = combo.selectedIndex() >= 0 && combo.selectedItem() == value;
  return chosen ? QStringLiteral("OK") : QStringLiteral("Error value not available");
}

// A tag holds what the controller or a file put there, text included.
QString SeSoTCP_ReadLabel(const Control& label) { return remoteReplyField(label.tag()); }

}  // namespace vkc
