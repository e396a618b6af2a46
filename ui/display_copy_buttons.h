#pragma once
// The small "→" buttons beside the display texts: each copies the text the device holds
// (its label) into the box for a new text, so the user can edit it instead of retyping it.

namespace vkc {

class ControlModel;

// Connects the twelve copy buttons that exist in the model to their handlers.
void connectDisplayCopyButtons(ControlModel& model);

}  // namespace vkc
