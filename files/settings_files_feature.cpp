#include "files/settings_files_feature.h"

#include "controls/control.h"
#include "controls/debug_output.h"
#include "controls/dialogs.h"
#include "files/config_compare.h"
#include "files/imported_entries_guard.h"
#include "files/ini_config.h"
#include "files/settings_dump.h"
#include "files/settings_files_remote.h"
#include "link/link_state.h"
#include "params/parameter_engine.h"
#include "params/write_review.h"

namespace vkc {

SettingsFilesFeature::SettingsFilesFeature(FeatureContext& context)
    : params_(context.params),
      ini_(std::make_unique<IniConfig>(
          IniConfigControls{context.control("checkBox_ImportExpertSettings"), context.control("labelM_PAR_VER_HW_SERNR"),
                            context.control("label_status"), context.control("button_ExportConfig"),
                            context.control("button_ImportConfig")},
          context.params, context.dialogs, context.debug)),
      dump_(std::make_unique<SettingsDump>(
          SettingsDumpControls{context.control("label_uc_Version"), context.control("label_uc_BuildNumber"),
                               context.control("textBox_Send_zrpar_FileString")},
          context.params, context.requests, context.dialogs)),
      writeGuard_(std::make_unique<ImportedEntriesGuard>(*ini_, context.params, context.link,
                                                         context.control("labelM_PAR_VER_HW_SERNR"), context.dialogs,
                                                         context.debug)),
      compare_(std::make_unique<ConfigCompare>(
          ConfigCompareControls{context.control("checkBox_ImportExpertSettings"),
                                context.control("labelM_PAR_VER_HW_SERNR"), context.control("label_status")},
          *ini_, context.params, context.dialogs)) {
  IniConfig* ini = ini_.get();
  SettingsDump* dump = dump_.get();

  Control& exportButton = context.control("button_ExportConfig");
  Control& createDumpButton = context.control("button_create_zrparFile");
  QObject::connect(&exportButton, &Control::clicked, [ini] { ini->ExportIniConfig(); });
  QObject::connect(&context.control("button_ImportConfig"), &Control::clicked, [ini] { ini->ImportIniConfig(); });
  ConfigCompare* compare = compare_.get();
  QObject::connect(&context.control("button_CompareConfig"), &Control::clicked, [compare] { compare->CompareWithFile(); });
  QObject::connect(&context.control("button_DiscardEntries"), &Control::clicked,
                   [ini, params = &context.params, dialogs = &context.dialogs, status = &context.control("label_status")] {
                     discardEntries(*params, *dialogs, *status);
                     ini->marks().refresh();
                   });
  QObject::connect(&createDumpButton, &Control::clicked, [dump] { dump->CreateFile_zrpar(); });
  // Both need values read from a controller; they stay usable once one was connected.
  context.afterConnect.add(AfterConnectStep::EnableActions, [&exportButton, &createDumpButton] {
    exportButton.setEnabled(true);
    createDumpButton.setEnabled(true);
  });

  context.raiseOnClick("button_Send_zrpar_String", &RequestFlags::bgButton_zrpar_File_String);
  // The connection alone decides whether it can be used.
  context.control("button_Send_zrpar_String").setEnabled(true);
  LinkState* link = &context.link;
  RequestFlags* flags = &context.flags;
  // After the other control-page requests of the cycle: one of them failing drops the
  // connection, and the line with it.
  context.cycle.add(CycleSlot::ControlEvents, [link, flags, dump] {
    if (!link->gbServiceComOK || !flags->bgButton_zrpar_File_String) return;
    flags->bgButton_zrpar_File_String = false;
    dump->Send_zrpar_FileString();
  });

  // Every cycle, after the entries were validated: marks of entries that are gone go too.
  context.cycle.add(CycleSlot::PAR_ConfigValidate, [ini] { ini->marks().refresh(); });
  context.params.setWriteGuard(writeGuard_.get());
  addSettingsFilesCommands(context.remoteCommands, *ini, *compare_, context.control("checkBox_ImportExpertSettings"));
}

// Runs before the members are destroyed, so the engine lets go of the guard while it still exists.
// params_ is kept for this call.
SettingsFilesFeature::~SettingsFilesFeature() { params_.setWriteGuard(nullptr); }

// An export then leaves the file as it was, an import fills in nothing.
void SettingsFilesFeature::windowClosing() { ini_->stopFileWork(); }

}  // namespace vkc
