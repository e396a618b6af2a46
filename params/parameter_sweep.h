#pragma once
// `PAR_Config`: one walk over the binding table in its fixed order, doing one thing with
// every row according to the mode (read, write, validate, read limits, and the file and log
// modes that other features plug in), then the bulk read, the text rows and the closing steps.

#include <array>
#include <vector>

#include "params/sweep_row_handler.h"

namespace vkc {

class BulkParRegistry;
class ControlModel;
class NumberText;
class ServiceClosingSteps;

class ParameterSweep {
 public:
  static constexpr int kModeCount = 11;

  ParameterSweep(ControlModel& controls, const BindingTable& table, BulkParRegistry& bulk,
                 ServiceClosingSteps& closing, const NumberText& numbers);

  // Installs the handler of a mode (the caller keeps it alive); nullptr removes it.
  void setHandler(ParConfigMode mode, SweepRowHandler* handler);

  void PAR_Config(ParConfigMode mode);

  // The binders: hand one row to the mode's handler.
  bool PAR_TextB(ParConfigMode mode, const BoundRow& row);
  bool PAR_Combo(ParConfigMode mode, const BoundRow& row);
  void PAR_String(ParConfigMode mode, const BoundRow& row);

  const std::vector<BoundRow>& rows() const { return rows_; }

 private:
  SweepRowHandler* handler(ParConfigMode mode) const;
  void showErrorDescription();

  ControlModel& controls_;
  BulkParRegistry& bulk_;
  ServiceClosingSteps& closing_;
  const NumberText& numbers_;
  std::vector<BoundRow> rows_;
  std::array<SweepRowHandler*, kModeCount> handlers_{};
};

}  // namespace vkc
