/*
 * Refreshes a widget's tooltip just before Qt shows it: attach records the row and installs this
 * object as event filter, and eventFilter asks text_ for the text on each ToolTip event.
 */
#include "ui/setting_tooltips.h"

#include <QEvent>
#include <QWidget>

namespace vkc {

SettingTooltips::SettingTooltips(TextOf text, QObject* parent) : QObject(parent), text_(std::move(text)) {}

void SettingTooltips::attach(QWidget& widget, const BindingRow& row) {
  if (rows_.contains(&widget)) return;
  rows_.insert(&widget, &row);
  widget.installEventFilter(this);
  // A destroyed widget's address may be reused, and attach would then take the new widget for one
  // already attached.
  connect(&widget, &QObject::destroyed, this, [this](QObject* gone) { rows_.remove(gone); });
}

bool SettingTooltips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    if (const BindingRow* row = rows_.value(watched)) {
      auto* widget = static_cast<QWidget*>(watched);
      const QString text = text_(*row);
      if (widget->toolTip() != text) widget->setToolTip(text);
    }
  }
  // The widget shows its tooltip itself, now with the fresh text.
  return QObject::eventFilter(watched, event);
}

}  // namespace vkc
