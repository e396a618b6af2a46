#pragma once
// A say in "Write Config" for a feature that must read from the controller before the write
// (a backup of what the write replaces) or call the write off. Which entries the write sends
// is not its business: every entry belongs to the controller it was made for.

namespace vkc {

class ConfigWriteGuard {
 public:
  virtual ~ConfigWriteGuard() = default;
  // Runs in the cycle right before the write, after the entries for other controllers were set
  // aside; false calls the write off (nothing is sent).
  virtual bool prepareWrite() = 0;
};

}  // namespace vkc
