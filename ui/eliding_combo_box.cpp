#include "ui/eliding_combo_box.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace vkc {

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {}

QRect ElidingComboBox::textRoom(const QStyleOptionComboBox& option) const {
  // The style draws the label one pixel in from each side of the edit field.
  return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).adjusted(1, 0, -1, 0);
}

QString ElidingComboBox::shownText() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return fontMetrics().elidedText(option.currentText, Qt::ElideRight, textRoom(option).width());
}

void ElidingComboBox::paintEvent(QPaintEvent*) {
  // As the box paints itself, with the choice elided to the room it has.
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, textRoom(option).width());
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace vkc
