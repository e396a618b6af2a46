#pragma once
// An input that takes the mouse wheel only while it has the keyboard focus. A combo box or a
// spin box steps through its values under the wheel, so a user scrolling a long page would
// change settings just by passing over them; such a setting then goes to the controller with
// the next "Write Config". The focus comes from a click or Tab, never from the wheel itself;
// without it the wheel scrolls the page the input sits on.

class QWidget;

namespace vkc {

// Applies to combo boxes, spin boxes and sliders; other widgets are left as they are.
void wheelOnlyWithFocus(QWidget& widget);

}  // namespace vkc
