#pragma once
// The parameter engine as the main window owns it: parameter access, the limits store, the
// bulk-read registry, the sweep with its built-in modes and the closing steps, wired together.

#include "params/binding_table.h"
#include "params/bulk_read.h"
#include "params/closing_steps.h"
#include "params/entry_owners.h"
#include "params/limits_store.h"
#include "params/number_text.h"
#include "params/parameter_access.h"
#include "params/parameter_sweep.h"
#include "params/sweep_modes.h"
#include "params/write_report.h"

namespace vkc {

class ConfigWriteGuard;
class ControlModel;
class DebugOutput;
class Dialogs;
class RequestLayer;
class Sleeper;

// The request flags the closing steps consume.
struct ClosingStepFlags {
  bool& gbButton_AdsSelfTest1_Start;
  bool& gbButton_AdsSelfTest2_Start;
  bool& gbButton_SinkFilterReset_Start;
};

class ParameterEngine {
 public:
  ParameterEngine(ControlModel& controls, RequestLayer& requests, DebugOutput& debug, Dialogs& dialogs,
                  Sleeper& sleeper, ClosingStepFlags flags, const BindingTable& table = BindingTable::builtIn());

  ParameterEngine(const ParameterEngine&) = delete;
  ParameterEngine& operator=(const ParameterEngine&) = delete;

  void PAR_Config(ParConfigMode mode) { sweep_.PAR_Config(mode); }

  const BindingTable& table() const { return table_; }
  const NumberText& numbers() const { return numbers_; }
  ParameterAccess& access() { return access_; }
  ParLimitsStore& limits() { return limits_; }
  BulkParRegistry& bulk() { return bulk_; }
  ParameterSweep& sweep() { return sweep_; }
  ServiceClosingSteps& closingSteps() { return closing_; }
  WriteRowsHandler& writer() { return writeAll_; }
  // Who every entry of the inputs was made for.
  EntryOwners& entries() { return entries_; }
  const EntryOwners& entries() const { return entries_; }

  // What the last "Write Config" did with each entry.
  const WriteReport& writeReport() const { return writeReport_; }
  WriteReport& writeReport() { return writeReport_; }

  // Told of every write (nullptr: nobody); the caller keeps it alive.
  void setWriteObserver(WriteObserver* observer) { writeObserver_ = observer; }
  WriteObserver* writeObserver() const { return writeObserver_; }

  // The one guard of "Write Config" (nullptr: none); the caller keeps it alive.
  void setWriteGuard(ConfigWriteGuard* guard) { writeGuard_ = guard; }
  ConfigWriteGuard* writeGuard() const { return writeGuard_; }

 private:
  const BindingTable& table_;
  NumberText numbers_;
  ParameterAccess access_;
  ParLimitsStore limits_;
  BulkParRegistry bulk_;
  ServiceClosingSteps closing_;
  ParameterSweep sweep_;
  EntryOwners entries_;
  WriteReport writeReport_;
  ReadRowsHandler readAll_;
  ReadRowsHandler cyclicRead_;
  WriteRowsHandler writeAll_;
  ValidateRowsHandler validate_;
  ReadLimitsRowsHandler readLimits_;
  ConfigWriteGuard* writeGuard_ = nullptr;
  WriteObserver* writeObserver_ = nullptr;
};

}  // namespace vkc
