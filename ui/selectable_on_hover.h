#pragma once
// A label whose text can be selected and copied with the mouse only while the pointer is over
// it. A selectable QLabel keeps a whole text document: every change of its text lays that
// document out again, for the label and for its size hint. The window's value labels change
// text every cycle, and with dozens of them that layout was most of the idle tool's CPU time.

class QLabel;

namespace vkc {

// The label becomes selectable when the pointer enters it and plain again when the pointer
// leaves, unless text is still selected there (then it stays selectable until the next leave
// without a selection).
void makeSelectableOnHover(QLabel& label);

}  // namespace vkc
