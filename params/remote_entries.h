#pragma once
// How a remote client fills a text box or chooses a combo-box entry: as if a user had typed or
// chosen it, for the controller connected now. The value stays in the control until a
// configuration write sends it.

#include <QString>

namespace vkc {

class Control;
class ParameterEngine;

// Puts `value` into `box`, validates every bound entry at once and answers "OK" when `box`
// shows no error colour, otherwise "Error value out of Range".
QString SeSoTCP_SetTextBox(ParameterEngine& params, Control& box, const QString& value);
// Selects the entry of `combo` whose text equals `value` exactly (the selection stays as it
// was when there is none) and answers "OK" or "Error value not available".
QString SeSoTCP_SetComboBox(ParameterEngine& params, Control& combo, const QString& value);
// The value the label showed last, as stored with it.
QString SeSoTCP_ReadLabel(const Control& label);

}  // namespace vkc
