#pragma once
// The settings dump's rows: every entered value becomes the value word a write would send,
// except that an integer entry is cut towards zero, and goes to the dump as one line. Nothing
// is sent and no control changes, except a text box that shows "Typ Err" when its parameter
// has no known type.

#include <cstdint>
#include <functional>

#include "params/sweep_row_handler.h"

namespace vkc {

class NumberText;
class ParLimitsStore;

class DumpRows : public SweepRowHandler {
 public:
  using AddLine = std::function<void(std::uint32_t parId, std::uint8_t inst, std::uint32_t value)>;

  DumpRows(const ParLimitsStore& limits, const NumberText& numbers, AddLine addLine)
      : limits_(limits), numbers_(numbers), addLine_(std::move(addLine)) {}

  bool numeric(const BoundRow& row) override;
  bool selection(const BoundRow& row) override;

 private:
  const ParLimitsStore& limits_;
  const NumberText& numbers_;
  AddLine addLine_;
};

}  // namespace vkc
