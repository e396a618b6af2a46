#pragma once
// Settings files in the window: configuration export and import, settings dump files and the
// single-line send, and a backup of the controller's configuration before a write of
// imported values.

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class IniConfig;
class SettingsDump;

class SettingsFilesFeature : public Feature {
 public:
  explicit SettingsFilesFeature(FeatureContext& context);
  ~SettingsFilesFeature() override;

  IniConfig& ini() { return *ini_; }
  SettingsDump& dump() { return *dump_; }

 private:
  // Runs on a click of "Write Config", after the click raised the write request and before
  // the next cycle writes.
  void backUpBeforeWrite();

  FeatureContext& context_;
  std::unique_ptr<IniConfig> ini_;
  std::unique_ptr<SettingsDump> dump_;
  Control& serialNumber_;
};

}  // namespace vkc
