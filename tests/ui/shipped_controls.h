#pragma once
// The control model of the shipped window without the rest of the tool: the main window, the
// controls of its layout and the bound controls of the built-in table, for the window tests
// that build the widgets from the model alone.

#include <QString>

#include "controls/control_model.h"
#include "controls/window_layout.h"
#include "params/binding_table.h"
#include "params/bound_controls.h"

namespace vkc::test {

inline void addShippedControls(ControlModel& model) {
  model.add(ControlKind::Window, QStringLiteral("Form1"), QStringLiteral("VKC Service Software "));
  createWindowControls(model);
  createBoundControls(model, BindingTable::builtIn());
}

}  // namespace vkc::test
