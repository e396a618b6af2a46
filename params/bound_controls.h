#pragma once
// The controls the binding table names, created in the control model with their state
// before the first read: labels "?" or "NA", empty text boxes, selection lists on their
// empty entry 0 (which means "no change").

#include <vector>

#include "params/sweep_row_handler.h"

namespace vkc {

class ControlModel;

// Adds every bound label, text box and selection list (existing controls of the same name
// are reused) and returns the rows with their controls, in sweep order.
std::vector<BoundRow> createBoundControls(ControlModel& controls, const BindingTable& table);

}  // namespace vkc
