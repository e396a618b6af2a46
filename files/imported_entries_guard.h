#pragma once
// "Write Config" after an import: before imported entries replace a controller's
// configuration, that configuration is read from the controller and backed up. (Which
// controller an imported entry may reach is decided like for every entry, by its owner.)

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

 private:
  // Reads the configuration as "Read Config" does and writes it to a backup file. False calls
  // the write off: the link broke, or the backup failed and the user would rather not write.
  bool backUp();

  IniConfig& ini_;
  ParameterEngine& params_;
  LinkState& link_;
  Control& serialNumber_;  // labelM_PAR_VER_HW_SERNR
  Dialogs& dialogs_;
  DebugOutput& debug_;
};

}  // namespace vkc
