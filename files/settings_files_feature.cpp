#include "files/settings_files_feature.h"

#include <QDateTime>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "controls/dialogs.h"
#include "files/config_backups.h"
#include "files/ini_config.h"
#include "files/settings_dump.h"
#include "files/settings_files_remote.h"
#include "link/link_state.h"
#include "params/parameter_engine.h"

namespace vkc {

SettingsFilesFeature::SettingsFilesFeature(FeatureContext& context)
    : context_(context),
      ini_(std::make_unique<IniConfig>(
          IniConfigControls{context.control("checkBox_ImportExpertSettings"), context.control("labelM_PAR_VER_HW_SERNR"),
                            context.control("label_status")},
          context.params, context.dialogs, context.debug)),
      dump_(std::make_unique<SettingsDump>(
          SettingsDumpControls{context.control("label_uc_Version"), context.control("label_uc_BuildNumber"),
                               context.control("textBox_Send_zrpar_FileString")},
          context.params, context.requests, context.dialogs)),
      serialNumber_(context.control("labelM_PAR_VER_HW_SERNR")) {
  IniConfig* ini = ini_.get();
  SettingsDump* dump = dump_.get();

  Control& exportButton = context.control("button_ExportConfig");
  Control& createDumpButton = context.control("button_create_zrparFile");
  QObject::connect(&exportButton, &Control::clicked, [ini] { ini->ExportIniConfig(); });
  QObject::connect(&context.control("button_ImportConfig"), &Control::clicked, [ini] { ini->ImportIniConfig(); });
  QObject::connect(&createDumpButton, &Control::clicked, [dump] { dump->CreateFile_zrpar(); });
  // Both need values read from a controller; they stay usable once one was connected.
  context.afterConnect.add(AfterConnectStep::EnableActions, [&exportButton, &createDumpButton] {
    exportButton.setEnabled(true);
    createDumpButton.setEnabled(true);
  });

  context.raiseOnClick("button_Send_zrpar_String", &RequestFlags::bgButton_zrpar_File_String);
  context.serviceConnectionButtons.push_back(&context.control("button_Send_zrpar_String"));
  LinkState* link = &context.link;
  RequestFlags* flags = &context.flags;
  // After the other control-page requests of the cycle: one of them failing drops the
  // connection, and the line then waits for the next cycle.
  context.cycle.add(CycleSlot::ControlEvents, [link, flags, dump] {
    if (!link->gbServiceComOK || !flags->bgButton_zrpar_File_String) return;
    flags->bgButton_zrpar_File_String = false;
    dump->Send_zrpar_FileString();
  });

  // Every cycle, after the entries were validated: marks of entries that are gone go too.
  context.cycle.add(CycleSlot::PAR_ConfigValidate, [ini] { ini->marks().refresh(); });
  QObject::connect(&context.control("button_WriteConfig"), &Control::clicked, [this] { backUpBeforeWrite(); });
  addSettingsFilesCommands(context.remoteCommands, *ini, context.control("checkBox_ImportExpertSettings"));
}

SettingsFilesFeature::~SettingsFilesFeature() = default;

void SettingsFilesFeature::backUpBeforeWrite() {
  if (!ini_->marks().backupDue()) return;
  const std::optional<std::int32_t> serial = context_.params.numbers().toInt32(serialNumber_.text());
  // The folder is looked up at the time of the backup, as the user's environment has it.
  const ConfigBackups::Result backup =
      ConfigBackups(ConfigBackups::defaultFolder()).create(serial ? QString::number(*serial) : QString(), QDateTime::currentDateTimeUtc(),
                      [this](const QString& path) { return ini_->writeConfiguration(path); });
  if (!backup.error) {
    context_.debug.DebugMsg(QStringLiteral("Configuration backed up before the write: %1").arg(backup.path));
    ini_->marks().backupTaken();
    return;
  }
  const MessageResult answer = context_.dialogs.showMessage(
      {QStringLiteral("The controller's configuration could not be backed up before the write:\n%1\n%2\n"
                      "Write the imported configuration anyway?")
           .arg(backup.path, *backup.error),
       QStringLiteral("Configuration Backup"), MessageButtons::YesNo, MessageIcon::Warning, {}});
  if (answer == MessageResult::Yes) {
    ini_->marks().backupTaken();
  } else {
    // The click raised the write request just before: it is taken back.
    context_.flags.gbButton_WriteConfig_Clicked = false;
  }
}

}  // namespace vkc
