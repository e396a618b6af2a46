#pragma once
// What a tooltip shows the reader: Qt takes a tooltip text that looks like markup as rich text.

#include <QString>
#include <QTextDocument>

namespace vkc::test {

inline QString shownToolTip(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

}  // namespace vkc::test
