#pragma once
// Two-way binding between a widget and its control in the model: the widget shows what the
// control holds whenever the control changes, and the user's edits, choices and clicks go
// back into the control. Only the state a kind of widget can show is bound.

class QWidget;

namespace vkc {

class Control;

// Binds `widget` (created for `control`'s kind by the window builder) to `control`.
void bindWidget(QWidget& widget, Control& control);

}  // namespace vkc
