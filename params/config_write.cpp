#include "params/config_write.h"

#include <QStringList>

#include "controls/control.h"
#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "errors/error_catalogue.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "params/config_write_guard.h"
#include "params/entry_owners.h"
#include "params/entry_value.h"
#include "params/parameter_engine.h"
#include "params/write_report.h"

namespace vkc {
namespace {

constexpr std::uint32_t kSerialNumberId = 0x02010001;

}  // namespace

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
  lastNote_.clear();
  WriteReport& report = params_.writeReport();
  report.clear();
  // Asked of the controller itself: whichever unit answers now is the one the write reaches.
  std::uint32_t serial = 0;
  if (params_.access().PAR_Get(kSerialNumberId, 1, serial)) return Outcome::LinkLost;
  EntryOwners& entries = params_.entries();
  entries.beginWrite(static_cast<std::int32_t>(serial));

  ConfigWriteGuard* guard = params_.writeGuard();
  if (guard && !guard->prepareWrite()) {
    entries.finishWrite();
    return link_.gbServiceComOK ? Outcome::CalledOff : Outcome::LinkLost;
  }
  params_.PAR_Config(ParConfigMode::ClosingOnly);
  params_.PAR_Config(ParConfigMode::WriteAll);

  AddressResult address = AddressResult::Unchanged;
  std::optional<QString> addressNote;
  if (link_.gbServiceComOK) addressNote = writeDeviceAddress(address);
  QStringList notes = entries.finishWrite(report.notANumberInputs());
  if (addressNote) notes.append(*addressNote);

  // Every write says what it did, also when all went as typed: a silent status line cannot
  // be told from a write that never happened.
  QStringList parts{report.counts()};
  parts.append(notes);
  WriteObserver* observer = params_.writeObserver();
  if (observer) {
    // Whatever the journal's trouble, the values are on the controller now: it is told, never
    // undone.
    if (const std::optional<QString> problem = observer->keep(static_cast<std::int32_t>(serial), report)) {
      parts.append(*problem);
      debug_.DebugMsg(QStringLiteral("Write Config: ") + *problem);
    }
  }
  lastNote_ = QStringLiteral("Write Config: ") + parts.join(QStringLiteral("; "));
  // After the sweep, which puts back the status line it found. A lost link keeps its own
  // message there (the marked boxes show what stayed); a refused address is no lost link.
  Control* status = controls_.find(QStringLiteral("label_status"));
  if (status && (link_.gbServiceComOK || address != AddressResult::Unchanged)) status->setText(lastNote_);
  for (const QString& note : notes) debug_.DebugMsg(QStringLiteral("Write Config: ") + note);
  if (observer) observer->summarised(lastNote_);
  if (address == AddressResult::Moved) return Outcome::AddressMoved;
  if (address == AddressResult::Refused) return Outcome::AddressRefused;
  return link_.gbServiceComOK ? Outcome::Written : Outcome::LinkLost;
}

std::optional<QString> ConfigWrite::writeDeviceAddress(AddressResult& result) {
  if (!addressRow_ || addressRow_->input->text().isEmpty()) return std::nullopt;
  if (params_.entries().withholds(*addressRow_->input)) return std::nullopt;
  const BindingRow& row = *addressRow_->row;

  // The address the write sends, as it computes it (limited to the controller's range).
  const sParLimits limits = params_.limits().PAR_LimitStoreGetLimit(row.parId, row.inst);
  std::optional<EntryValue> sent;
  if (limits.isInteger()) {
    sent = entryValue(addressRow_->input->text(), limits, row.factor, IntegerRounding::NearestEven, params_.numbers());
  }
  const std::int32_t before = link_.ServiceSWAddress;
  const bool failed = params_.writer().numeric(*addressRow_);
  if (!sent || sent->intValue == before) return std::nullopt;

  if (failed) {
    // An error answer comes from the controller at its old address, which it keeps.
    if (const std::optional<std::uint8_t> error = params_.access().requests().lastErrorAnswer()) {
      result = AddressResult::Refused;
      return QStringLiteral("the controller refused device address %1 with error %2: %3; the tool stays at "
                            "device address %4")
          .arg(sent->intValue)
          .arg(static_cast<int>(*error))
          .arg(GetErrorText(*error).simplified())
          .arg(before);
    }
  }
  // Without an acknowledgement the link is down; the controller most likely took the address
  // (the answer is what got lost), so connecting again looks for it there.
  result = AddressResult::Moved;
  followAddress_(sent->intValue);
  if (!failed) return QStringLiteral("the controller now answers at device address %1").arg(sent->intValue);
  return QStringLiteral("device address %1 sent without acknowledgement; reconnecting at address %1 "
                        "(\"Set and Reconnect\" with address %2 goes back)")
      .arg(sent->intValue)
      .arg(before);
}

}  // namespace vkc
