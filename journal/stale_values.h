#pragma once
// Values that are no longer live look so: while no full connection stands, every bound value
// and the bottom strip's quick values are shown greyed; they look normal again once a full
// read after the next connection has refreshed them.

#include <vector>

namespace vkc {

class Control;

class StaleValues {
 public:
  explicit StaleValues(std::vector<Control*> values) : values_(std::move(values)) {}

  // True: the values are a past controller's; false: freshly read.
  void mark(bool stale);
  bool marked() const { return marked_; }

 private:
  std::vector<Control*> values_;
  bool marked_ = false;
};

}  // namespace vkc
