#pragma once
// The registry of all named controls of the window. INI keys, remote names and the binding
// table address controls by these names.

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

#include "controls/control.h"

namespace vkc {

class ControlModel {
 public:
  ControlModel() = default;
  ControlModel(const ControlModel&) = delete;
  ControlModel& operator=(const ControlModel&) = delete;

  // Adds a control; a name that exists already returns the existing control when the kind
  // matches (so two descriptions may name the same control), and aborts on a kind clash,
  // which is a programming error in the window description.
  Control& add(ControlKind kind, const QString& name, const QString& text = {});

  // nullptr when no control has that name.
  Control* find(const QString& name) const;
  bool contains(const QString& name) const { return byName_.contains(name); }

  // The control of that name; a missing name is a programming error and aborts.
  Control& operator[](const QString& name) const;

  // In the order they were added.
  const std::vector<std::unique_ptr<Control>>& all() const { return controls_; }

 private:
  std::vector<std::unique_ptr<Control>> controls_;
  QHash<QString, Control*> byName_;
};

}  // namespace vkc
