/*
 * Paints a label's text cut to the contents width at paint time, while text() keeps the whole
 * string. Both size hints report width 0 and the policy ignores the horizontal hint, so the
 * surrounding layout alone decides the width.
 */
#include "ui/eliding_label.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vkc {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidingLabel::shownText() const {
  const QRect room = contentsRect();
  // A line break would paint a second line the label has no height for.
  QString line = text();
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // Takes off the same inset that paintEvent uses on both sides. QLabel's indent() is negative
  // while unset, which max turns into 0.
  return fontMetrics().elidedText(line, Qt::ElideRight, room.width() - 2 * (margin() + std::max(0, indent())));
}

QSize ElidingLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QSize ElidingLabel::sizeHint() const { return {0, QLabel::sizeHint().height()}; }

void ElidingLabel::paintEvent(QPaintEvent* event) {
  // Calls QFrame's painting rather than QLabel's, which would draw the uncut text as well.
  QFrame::paintEvent(event);
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  const int inset = margin() + std::max(0, indent());
  const QRect room = contentsRect().adjusted(inset, margin(), -inset, -margin());
  style()->drawItemText(&painter, room, static_cast<int>(alignment()), option.palette, isEnabled(), shownText(),
                        foregroundRole());
}

}  // namespace vkc
