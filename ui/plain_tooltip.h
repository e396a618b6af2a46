#pragma once
// Qt shows a tooltip as rich text whenever its text looks like markup. Texts that come from the
// controller, a file name or a message ("<b>x</b>.ini") must read as they are, so they go
// into a tooltip through here.

#include <QString>

namespace vkc {

// `text` as a tooltip that shows it exactly, line breaks and blanks included.
QString plainToolTip(const QString& text);

}  // namespace vkc
