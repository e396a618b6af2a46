#include "files/imported_entries_guard.h"

#include <QDateTime>

#include <algorithm>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "controls/dialogs.h"
#include "controls/name_list.h"
#include "files/config_backups.h"
#include "files/ini_config.h"
#include "link/link_state.h"
#include "params/parameter_engine.h"

namespace vkc {
namespace {

constexpr std::uint32_t kSerialNumberId = 0x02010001;

// Values that are right for one particular controller only.
bool belongsToOneController(const BindingRow& row) { return row.block != RowBlock::None; }

QString serialText(const std::optional<std::int32_t>& serial) {
  return serial ? QString::number(*serial) : QStringLiteral("unknown");
}

}  // namespace

std::optional<std::int32_t> ImportedEntriesGuard::connectedSerialNumber() {
  std::uint32_t word = 0;
  if (params_.access().PAR_Get(kSerialNumberId, 1, word)) return std::nullopt;
  return static_cast<std::int32_t>(word);
}

bool ImportedEntriesGuard::prepareWrite() {
  withheld_.clear();
  connected_.reset();
  ini_.marks().refresh();
  const std::vector<ImportMarks::Entry>& entries = ini_.marks().entries();
  const bool anyOfOneController = std::any_of(entries.begin(), entries.end(), [](const ImportMarks::Entry& entry) {
    return belongsToOneController(*entry.row->row);
  });
  if (anyOfOneController) {
    // Asked of the controller itself: the window's number may be from before a reconnection.
    connected_ = connectedSerialNumber();
    if (!link_.gbServiceComOK) return false;
  }
  bool anyWritten = false;
  for (const ImportMarks::Entry& entry : entries) {
    const bool sameController = entry.serialNumber && connected_ && *entry.serialNumber == *connected_;
    if (belongsToOneController(*entry.row->row) && !sameController) {
      withheld_.push_back(entry);
    } else {
      anyWritten = true;
    }
  }
  return !anyWritten || backUp();
}

bool ImportedEntriesGuard::withholds(const BindingRow& row) const {
  return std::any_of(withheld_.begin(), withheld_.end(),
                     [&row](const ImportMarks::Entry& entry) { return entry.row->row == &row; });
}

std::optional<QString> ImportedEntriesGuard::writeFinished() {
  // Entries the write sent are no longer imported ones, even if the user types anew at once.
  ini_.marks().refresh();
  if (withheld_.empty()) return std::nullopt;
  QStringList labels;
  QStringList serials;
  for (const ImportMarks::Entry& entry : withheld_) {
    labels.append(entry.row->row->label);
    const QString serial = serialText(entry.serialNumber);
    if (!serials.contains(serial)) serials.append(serial);
  }
  withheld_.clear();
  debug_.DebugMsg(QStringLiteral("Write Config: left out for another controller: %1").arg(nameList(labels)));
  return QStringLiteral("%1 imported calibration/hardware/address %2 left out: imported for serial number %3, "
                        "the connected controller has %4")
      .arg(labels.size())
      .arg(QLatin1String(labels.size() == 1 ? "value" : "values"))
      .arg(nameList(serials), serialText(connected_));
}

bool ImportedEntriesGuard::backUp() {
  // What the controller holds now, not what the window showed at some earlier read.
  params_.PAR_Config(ParConfigMode::ReadAll);
  if (!link_.gbServiceComOK) return false;
  const std::optional<std::int32_t> serial = params_.numbers().toInt32(serialNumber_.text());
  // The folder is looked up at the time of the backup, as the user's environment has it.
  const ConfigBackups::Result backup =
      ConfigBackups(ConfigBackups::defaultFolder())
          .create(serial ? QString::number(*serial) : QString(), QDateTime::currentDateTimeUtc(),
                  [this](const QString& path) { return ini_.writeConfiguration(path); });
  if (!backup.error) {
    debug_.DebugMsg(QStringLiteral("Configuration backed up before the write: %1").arg(backup.path));
    return true;
  }
  const MessageResult answer = dialogs_.showMessage(
      {QStringLiteral("The controller's configuration could not be backed up before the write:\n%1\n%2\n"
                      "Write the imported configuration anyway?")
           .arg(backup.path, *backup.error),
       QStringLiteral("Configuration Backup"), MessageButtons::YesNo, MessageIcon::Warning, {}, MessageResult::No});
  return answer == MessageResult::Yes;
}

}  // namespace vkc
