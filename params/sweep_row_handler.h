#pragma once
// One sweep mode's work on the rows of the binding table: one function per row kind. The
// sweep walks the table and hands every row to the handler of its mode.

#include "params/binding_table.h"

namespace vkc {

class Control;

// `PAR_Config`'s modes. The value 3 is not used; like every value without a handler it runs
// only the closing steps.
enum class ParConfigMode : int {
  ReadAll = 0,
  WriteAll = 1,
  ClosingOnly = 2,
  CyclicRead = 4,
  IniImport = 5,
  IniExport = 6,
  MonitorLog = 7,
  Validate = 8,
  ReadLimits = 9,
  Dump = 10,
};

// A table row with the controls it binds (input is null for read-only rows).
struct BoundRow {
  const BindingRow* row = nullptr;
  Control* label = nullptr;
  Control* input = nullptr;
};

class SweepRowHandler {
 public:
  virtual ~SweepRowHandler() = default;
  // Numeric and selection rows return true when the sweep must stop at this row.
  virtual bool numeric(const BoundRow&) { return false; }
  virtual bool selection(const BoundRow&) { return false; }
  virtual void text(const BoundRow&) {}
  // Rows the mode leaves out altogether.
  virtual bool skips(const BindingRow&) const { return false; }
};

}  // namespace vkc
