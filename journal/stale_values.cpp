#include "journal/stale_values.h"

#include "controls/control.h"

namespace vkc {

void StaleValues::mark(bool stale) {
  if (stale == marked_) return;
  marked_ = stale;
  for (Control* value : values_) value->setStale(stale);
}

}  // namespace vkc
