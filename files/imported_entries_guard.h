#pragma once
// "Write Config" after an import: the imported entries that belong to one controller (its
// calibration, hardware settings and address) go only to the controller they were imported
// for, and before imported entries replace a controller's configuration, that configuration
// is read from the controller and backed up.

#include <QStringList>

#include <optional>
#include <vector>

#include "files/import_marks.h"
#include "params/config_write_guard.h"

namespace vkc {

class Control;
class DebugOutput;
class Dialogs;
class IniConfig;
class ParameterEngine;
struct LinkState;

class ImportedEntriesGuard : public ConfigWriteGuard {
 public:
  ImportedEntriesGuard(IniConfig& ini, ParameterEngine& params, LinkState& link, Control& serialNumber,
                       Dialogs& dialogs, DebugOutput& debug)
      : ini_(ini), params_(params), link_(link), serialNumber_(serialNumber), dialogs_(dialogs), debug_(debug) {}

  bool prepareWrite() override;
  bool withholds(const BindingRow& row) const override;
  std::optional<QString> writeFinished() override;

 private:
  // The connected controller's serial number, asked of it; none when it cannot tell.
  std::optional<std::int32_t> connectedSerialNumber();
  // Reads the configuration as "Read Config" does and writes it to a backup file. False calls
  // the write off: the link broke, or the backup failed and the user would rather not write.
  bool backUp();

  IniConfig& ini_;
  ParameterEngine& params_;
  LinkState& link_;
  Control& serialNumber_;  // labelM_PAR_VER_HW_SERNR
  Dialogs& dialogs_;
  DebugOutput& debug_;
  std::vector<ImportMarks::Entry> withheld_;
  std::optional<std::int32_t> connected_;
};

}  // namespace vkc
