#pragma once
// Settings files in the window: configuration export and import, settings dump files and the
// single-line send, and what "Write Config" does with imported entries (a backup of the
// controller's configuration first; one controller's values only to that controller), the
// comparison of a file with the controller, and "Discard Entries", which empties every "New"
// box and the import marks.

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class ConfigCompare;
class ImportedEntriesGuard;
class IniConfig;
class SettingsDump;

class SettingsFilesFeature : public Feature {
 public:
  explicit SettingsFilesFeature(FeatureContext& context);
  ~SettingsFilesFeature() override;
  void windowClosing() override;

  IniConfig& ini() { return *ini_; }
  SettingsDump& dump() { return *dump_; }

 private:
  ParameterEngine& params_;
  std::unique_ptr<IniConfig> ini_;
  std::unique_ptr<SettingsDump> dump_;
  std::unique_ptr<ImportedEntriesGuard> writeGuard_;
  std::unique_ptr<ConfigCompare> compare_;
};

}  // namespace vkc
