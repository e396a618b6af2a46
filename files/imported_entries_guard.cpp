#include "files/imported_entries_guard.h"

#include <QDateTime>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "controls/dialogs.h"
#include "controls/name_list.h"
#include "files/config_backups.h"
#include "files/ini_config.h"
#include "link/link_state.h"
#include "params/parameter_engine.h"

namespace vkc {

bool ImportedEntriesGuard::prepareWrite() {
  ini_.marks().refresh();
  const EntryOwners& entries = params_.entries();
  for (const EntryOwners::Entry& entry : entries.entries()) {
    if (entry.owner.source == EntrySource::File && !entries.withholds(*entry.row->input)) return backUp();
  }
  return true;
}

bool ImportedEntriesGuard::backUp() {
  // What the controller holds now, not what the window showed at some earlier read.
  params_.PAR_Config(ParConfigMode::ReadAll);
  if (!link_.gbServiceComOK) return false;
  // Taken from the label after the read above; text that is no number gives an empty serial, which
  // is filed as "unknown".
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
  // No is the default answer, so a run with nobody at the window gives up the write rather than go
  // on without a backup.
  const MessageResult answer = dialogs_.showMessage(
      {QStringLiteral("The controller's configuration could not be backed up before the write:\n%1\n%2\n"
                      "Write the imported configuration anyway?")
           .arg(backup.path, *backup.error),
       QStringLiteral("Configuration Backup"), MessageButtons::YesNo, MessageIcon::Warning, {}, MessageResult::No});
  return answer == MessageResult::Yes;
}

}  // namespace vkc
