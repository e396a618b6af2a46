#include "ui/plain_tooltip.h"

namespace vkc {

QString plainToolTip(const QString& text) {
  if (text.isEmpty()) return {};
  // Escaped, the text can no longer be taken for markup; "pre-wrap" keeps its blanks and line
  // breaks and still lets a long line wrap inside the tooltip.
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace vkc
