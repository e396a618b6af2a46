/*
 * Owns the window's controls in a list that keeps their order, and finds them by name through a
 * hash of pointers to the same objects.
 */
#include "controls/control_model.h"

#include <QtGlobal>

namespace vkc {

Control& ControlModel::add(ControlKind kind, const QString& name, const QString& text) {
  if (Control* existing = find(name)) {
    if (existing->kind() != kind) qFatal("control %s added twice with different kinds", qPrintable(name));
    return *existing;
  }
  auto& control = controls_.emplace_back(std::make_unique<Control>(kind, name, text));
  // The hash only borrows the pointer. Each control has its own allocation, so the pointer stays
  // valid when the vector grows.
  byName_.insert(name, control.get());
  return *control;
}

Control* ControlModel::find(const QString& name) const { return byName_.value(name, nullptr); }

Control& ControlModel::operator[](const QString& name) const {
  Control* control = find(name);
  if (!control) qFatal("no control named %s", qPrintable(name));
  return *control;
}

}  // namespace vkc
