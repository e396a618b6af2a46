/*
 * Holds the state behind a control and announces changes by signal. Nearly every setter stores the
 * new value before emitting `changed()`, so a slot that reads the control back sees the new state,
 * and setting an equal value emits nothing. Appended lines and clicks have signals of their own.
 */
#include "controls/control.h"

#include <QMetaMethod>

#include <utility>

namespace vkc {

Control::Control(ControlKind kind, QString name, QString text)
    : kind_(kind), name_(std::move(name)), text_(std::move(text)) {}

template <typename T>
void Control::assign(T& field, const T& value) {
  if (field == value) return;
  field = value;
  emit changed();
}

void Control::setText(const QString& text) { assign(text_, text); }
// Skips `assign`, so `changed()` stays silent and even an empty line is announced.
void Control::appendLine(const QString& line) {
  const QString appended = line + QLatin1Char('\n');
  text_ += appended;
  emit textAppended(appended);
}
void Control::setTag(const QString& tag) { assign(tag_, tag); }
void Control::setBackColor(const QColor& color) { assign(backColor_, color); }
void Control::setEnabled(bool enabled) { assign(enabled_, enabled); }
void Control::setServable(bool servable) { assign(servable_, servable); }
void Control::setVisible(bool visible) { assign(visible_, visible); }
void Control::setChecked(bool checked) { assign(checked_, checked); }
void Control::setReadOnly(bool readOnly) { assign(readOnly_, readOnly); }
void Control::setStale(bool stale) { assign(stale_, stale); }
void Control::setItems(const QStringList& items) {
  if (items_ == items) return;
  items_ = items;
  // The selection is kept by position, not by entry: index 2 survives a new list of three, but
  // becomes -1 with a list of two.
  if (selectedIndex_ >= items_.size()) selectedIndex_ = -1;
  emit changed();
}
void Control::setSelectedIndex(int index) {
  // Entries must be set before the index, as an index outside the current list becomes -1.
  if (index < -1 || index >= items_.size()) index = -1;
  assign(selectedIndex_, index);
}
QString Control::selectedItem() const {
  return selectedIndex_ >= 0 && selectedIndex_ < items_.size() ? items_[selectedIndex_] : QString();
}
// Not clamped to the range.
void Control::setValue(int value) { assign(value_, value); }
void Control::setRange(int minimum, int maximum) {
  if (minimum_ == minimum && maximum_ == maximum) return;
  minimum_ = minimum;
  maximum_ = maximum;
  emit changed();
}
void Control::setProgressStyle(ProgressStyle style) { assign(progressStyle_, style); }

void Control::click() {
  if (enabled()) emit clicked();
}

bool Control::hasClickHandlers() const { return isSignalConnected(QMetaMethod::fromSignal(&Control::clicked)); }

}  // namespace vkc
