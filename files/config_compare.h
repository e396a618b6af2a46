#pragma once
// "Compare with File…": a configuration file's values against the controller's, without
// touching an entry. The table shows only the rows where they differ (with the counts of the
// unchanged rows and of those the file lacks, and a warning when the file was saved from
// another controller); the ticked rows can be taken over into the "New" column, as an import
// of just those rows would (the entries then remember the file as their source). The same
// rows an import leaves out are left out of the comparison.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "controls/review_table.h"
#include "files/ini_rows.h"
#include "params/entry_descriptions.h"

namespace vkc {

class Control;
class Dialogs;
class IniConfig;
class ParameterEngine;

struct ConfigComparison {
  struct Difference {
    const BoundRow* row = nullptr;
    FileEntry entry;
  };
  QString readError;  // the file could not be read: nothing was compared
  bool fileMissing = false;
  QString fileName;
  std::vector<Difference> differences;  // in the order of the binding table
  qsizetype unchanged = 0;
  qsizetype notInFile = 0;
  QStringList unusable;  // keys whose value is empty, no number, or no entry of the list
  std::optional<std::int32_t> fileSerialNumber;
  bool otherController = false;  // the file holds the serial number of another controller

  // The configuration keys of the differing rows.
  QStringList keys() const;
};

// The window controls the comparison uses besides the bound rows.
struct ConfigCompareControls {
  Control& importExpertSettings;  // checkBox_ImportExpertSettings
  Control& serialNumber;          // labelM_PAR_VER_HW_SERNR, the connected device's
  Control& status;                // label_status
};

class ConfigCompare {
 public:
  ConfigCompare(ConfigCompareControls controls, IniConfig& ini, ParameterEngine& params, Dialogs& dialogs);

  ConfigComparison compare(const QString& path) const;
  ReviewTable table(const ConfigComparison& comparison) const;
  // Puts the ticked differences into their inputs and marks them as an import does.
  void takeOver(const ConfigComparison& comparison, const std::vector<bool>& ticks);

  // The button: a file dialog, the table, the take-over of the ticked rows.
  void CompareWithFile();

 private:
  ConfigCompareControls controls_;
  IniConfig& ini_;
  ParameterEngine& params_;
  Dialogs& dialogs_;
  EntryDescriptions descriptions_;
};

}  // namespace vkc
