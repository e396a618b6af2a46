/*
 * Runs a configuration write in stages and reports how it ended. The guard can stop it first; then
 * the engine does the closing steps and the full sweep, and the address row goes last through the
 * engine's writer. The link flag is read again between stages, because a stage can break the
 * connection, and it decides the outcome unless the address moved.
 */
#include "params/config_write.h"

#include <QStringList>

#include "controls/control.h"
#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "link/link_state.h"
#include "params/config_write_guard.h"
#include "params/entry_value.h"
#include "params/parameter_engine.h"

namespace vkc {

ConfigWrite::ConfigWrite(ControlModel& controls, LinkState& link, ParameterEngine& params, DebugOutput& debug,
                         FollowAddress followAddress)
    : controls_(controls), link_(link), params_(params), debug_(debug), followAddress_(std::move(followAddress)) {
  for (const BoundRow& row : params.sweep().rows()) {
    // Keeps a pointer into the sweep's rows, so those must stay in place as long as this object is
    // used.
    if (row.row->block == RowBlock::DeviceAddress && row.input) addressRow_ = &row;
  }
}

ConfigWrite::Outcome ConfigWrite::run() {
  ConfigWriteGuard* guard = params_.writeGuard();
  // A refusal with the link down counts as a lost link, not as a deliberate cancel.
  if (guard && !guard->prepareWrite()) return link_.gbServiceComOK ? Outcome::CalledOff : Outcome::LinkLost;
  params_.PAR_Config(ParConfigMode::ClosingOnly);
  params_.PAR_Config(ParConfigMode::WriteAll);

  bool moved = false;
  std::optional<QString> addressNote;
  if (link_.gbServiceComOK) addressNote = writeDeviceAddress(moved);
  QStringList notes;
  if (guard) {
    if (const std::optional<QString> note = guard->writeFinished()) notes.append(*note);
  }
  if (addressNote) notes.append(*addressNote);
  if (!notes.isEmpty()) {
    // After the sweep, which puts back the status line it found.
    if (Control* status = controls_.find(QStringLiteral("label_status"))) {
      status->setText(QStringLiteral("Write Config: ") + notes.join(QStringLiteral("; ")));
    }
    for (const QString& note : notes) debug_.DebugMsg(QStringLiteral("Write Config: ") + note);
  }
  // Tested before the link flag, because an unacknowledged address write also counts as moved.
  if (moved) return Outcome::AddressMoved;
  return link_.gbServiceComOK ? Outcome::Written : Outcome::LinkLost;
}

std::optional<QString> ConfigWrite::writeDeviceAddress(bool& moved) {
  if (!addressRow_ || addressRow_->input->text().isEmpty()) return std::nullopt;
  const BindingRow& row = *addressRow_->row;
  if (const ConfigWriteGuard* guard = params_.writeGuard(); guard && guard->withholds(row)) return std::nullopt;

  // The address the write sends, as it computes it (limited to the controller's range).
  const sParLimits limits = params_.limits().PAR_LimitStoreGetLimit(row.parId, row.inst);
  std::optional<EntryValue> sent;
  if (limits.isInteger()) {
    // Limited like the sent value: with a maximum of 99, an entry of 120 gives 99, and the tool
    // must follow to 99.
    sent = entryValue(addressRow_->input->text(), limits, row.factor, IntegerRounding::NearestEven, params_.numbers());
  }
  const std::int32_t before = link_.ServiceSWAddress;
  const bool failed = params_.writer().numeric(*addressRow_);
  // An unchanged address needs no reconnection; if that write failed, run() still reports it
  // through the link flag.
  if (!sent || sent->intValue == before) return std::nullopt;

  // Without an acknowledgement the link is down; the controller most likely took the address
  // (the answer is what got lost), so connecting again looks for it there.
  moved = true;
  followAddress_(sent->intValue);
  if (!failed) return QStringLiteral("the controller now answers at device address %1").arg(sent->intValue);
  return QStringLiteral("device address %1 sent without acknowledgement; reconnecting at address %1 "
                        "(\"Set and Reconnect\" with address %2 goes back)")
      .arg(sent->intValue)
      .arg(before);
}

}  // namespace vkc
