#pragma once
// A say in "Write Config" for features that know where entries came from: just before the
// write it may read from the controller (a backup) or call the write off, during the write it
// holds back entries that must not reach the connected controller, and afterwards it says
// what it held back.

#include <QString>

#include <optional>

#include "params/binding_table.h"

namespace vkc {

class ConfigWriteGuard {
 public:
  virtual ~ConfigWriteGuard() = default;
  // Runs in the cycle right before the write; false calls the write off (nothing is sent).
  virtual bool prepareWrite() = 0;
  // The write leaves this row's entry unsent and in place.
  virtual bool withholds(const BindingRow& row) const = 0;
  // After the write, failed or not: what was held back, for the status line.
  virtual std::optional<QString> writeFinished() = 0;
};

}  // namespace vkc
