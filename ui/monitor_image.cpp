/*
 * Paints a fixed sketch into a pixmap on each call and returns it in a label of exactly that size,
 * so it is never scaled or redrawn by this code.
 */
#include "ui/monitor_image.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace vkc {

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 120;

QPixmap drawModule() {
  QPixmap pixmap(kWidth, kHeight);
  // A new pixmap has undefined content; clearing it to transparent lets the page background show
  // around the sketch.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRect object(40, 12, 120, 18);
  const QRect sink(40, 78, 120, 18);
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(QColor(120, 170, 230));
  painter.drawRect(object);
  painter.setBrush(QColor(230, 140, 100));
  painter.drawRect(sink);

  // The legs of the module, alternately n and p doped.
  for (int i = 0; i < 6; ++i) {
    painter.setBrush(i % 2 == 0 ? QColor(90, 90, 90) : QColor(170, 170, 170));
    // The legs are 12 wide and start every 19 pixels: the first at 46, the last at 141 and ending
    // at 153, within the plates' 40 to 160. Vertically they span 32 to 76, two pixels clear of
    // both plates.
    painter.drawRect(46 + i * 19, 32, 12, 44);
  }
  painter.setPen(QColor(40, 40, 40));
  painter.drawText(QRect(0, 12, 38, 18), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Object"));
  painter.drawText(QRect(0, 78, 38, 18), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Sink"));
  // Heat flows from the object to the sink while the module cools.
  painter.setPen(QPen(QColor(200, 40, 40), 2));
  painter.drawLine(175, 22, 175, 86);
  painter.drawLine(175, 86, 170, 78);
  painter.drawLine(175, 86, 180, 78);
  painter.setPen(QColor(40, 40, 40));
  painter.drawText(QRect(0, 100, kWidth, 18), Qt::AlignCenter, QStringLiteral("Peltier element, 2 channels"));
  return pixmap;
}

}  // namespace

// The label has no parent, so the caller owns it until it is placed in a widget.
QWidget* createMonitorImage() {
  auto* label = new QLabel;
  label->setPixmap(drawModule());
  label->setFixedSize(kWidth, kHeight);
  return label;
}

}  // namespace vkc
