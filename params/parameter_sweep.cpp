#include "params/parameter_sweep.h"

#include "controls/control_model.h"
#include "errors/error_catalogue.h"
#include "params/bound_controls.h"
#include "params/bulk_read.h"
#include "params/closing_steps.h"
#include "params/number_text.h"

namespace vkc {

ParameterSweep::ParameterSweep(ControlModel& controls, const BindingTable& table, BulkParRegistry& bulk,
                               ServiceClosingSteps& closing, const NumberText& numbers)
    : controls_(controls),
      bulk_(bulk),
      closing_(closing),
      numbers_(numbers),
      rows_(createBoundControls(controls, table)) {}

void ParameterSweep::setHandler(ParConfigMode mode, SweepRowHandler* handler) {
  const int index = static_cast<int>(mode);
  if (index >= 0 && index < kModeCount) handlers_[static_cast<std::size_t>(index)] = handler;
}

SweepRowHandler* ParameterSweep::handler(ParConfigMode mode) const {
  const int index = static_cast<int>(mode);
  return index >= 0 && index < kModeCount ? handlers_[static_cast<std::size_t>(index)] : nullptr;
}

bool ParameterSweep::PAR_TextB(ParConfigMode mode, const BoundRow& row) {
  SweepRowHandler* h = handler(mode);
  return h && h->numeric(row);
}

bool ParameterSweep::PAR_Combo(ParConfigMode mode, const BoundRow& row) {
  SweepRowHandler* h = handler(mode);
  return h && h->selection(row);
}

void ParameterSweep::PAR_String(ParConfigMode mode, const BoundRow& row) {
  if (SweepRowHandler* h = handler(mode)) h->text(row);
}

void ParameterSweep::PAR_Config(ParConfigMode mode) {
  // The window's own controls are looked up when used: the window may add them after the engine.
  Control* status = controls_.find(QStringLiteral("label_status"));
  const QString remembered = status ? status->text() : QString();
  if (status && mode == ParConfigMode::ReadAll) status->setText(QStringLiteral("Reading Parameter"));
  if (status && mode == ParConfigMode::WriteAll) status->setText(QStringLiteral("Writing Parameter"));
  if (status && (mode == ParConfigMode::ReadAll || mode == ParConfigMode::WriteAll)) status->showNow();
  const QString shownDuringSweep = status ? status->text() : QString();

  bulk_.clear();
  const SweepRowHandler* modeHandler = handler(mode);
  bool bulkReadDone = false;
  for (const BoundRow& bound : rows_) {
    const BindingRow& row = *bound.row;
    if (row.kind == RowKind::Text && !bulkReadDone) {
      bulk_.BulkParMultipleValues();
      bulk_.clear();
      bulkReadDone = true;
    }
    if (modeHandler && modeHandler->skips(row)) continue;
    switch (row.kind) {
      case RowKind::Numeric:
        if (PAR_TextB(mode, bound)) return;
        break;
      case RowKind::Selection:
        if (PAR_Combo(mode, bound)) return;
        break;
      case RowKind::Text:
        PAR_String(mode, bound);
        break;
    }
  }
  if (!bulkReadDone) {
    bulk_.BulkParMultipleValues();
    bulk_.clear();
  }

  if (mode == ParConfigMode::CyclicRead) showErrorDescription();
  // A link lost during the sweep has put its own message on the status line; bringing back the
  // text from before would show "Connected" on a broken link.
  if (status && status->text() == shownDuringSweep) status->setText(remembered);
  closing_.run();
}

void ParameterSweep::showErrorDescription() {
  // The label holds the number as the user's locale writes it (its own minus sign, its own
  // digits), so it is read back the same way.
  const std::int32_t number =
      numbers_.toInt32(controls_[QStringLiteral("label_CurrentErrorNumber")].text()).value_or(0);
  if (Control* description = controls_.find(QStringLiteral("label_ErrorDescription"))) {
    description->setText(GetErrorText(number));
  }
}

}  // namespace vkc
