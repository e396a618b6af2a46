#pragma once
// The firmware update in the window: the path preset at start-up, "Browse" (`LoadHexFile`),
// "Update" (starts an update unless one runs), "Cancel" (enabled while an update runs that has
// not been told to boot; "Browse" and "Update" are disabled then), the bootloader sequence in
// its cycle slot, the end of a running update when the link breaks, the last outcome in the
// status with the version installed once the controller is back, and the remote "Bootloader"
// command.
//
// Settings it reads: "Firmware/DevelopmentDirectory" (searched last by the preset; empty for
// none) and "Firmware/HelpUrl" (the page the Help button of a flag error opens; empty: no
// Help button).

#include <QString>

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class BootloaderSequence;

class FirmwareFeature : public Feature {
 public:
  static constexpr char kDevelopmentDirectoryKey[] = "Firmware/DevelopmentDirectory";
  static constexpr char kHelpUrlKey[] = "Firmware/HelpUrl";

  // Presets the firmware path from the program's folder: the window's first load step, done
  // here because nothing before it in the load touches the firmware controls.
  explicit FirmwareFeature(FeatureContext& context);
  ~FirmwareFeature() override;

  // "Browse": the open-file dialog for the firmware file.
  void LoadHexFile();
  void BootloaderPresetHexFile(const QString& startupDirectory);

 private:
  void takePath(const QString& path);

  Dialogs& dialogs_;
  QSettings& settings_;
  Control& textBox_BootloaderPath_;
  Control& button_UpdateDevice_;
  Control& button_BootloaderCancel_;
  QString initialDirectory_;  // where the open-file dialog starts; empty: where the user last was
  // Shared with the link's observer, which must not outlive it.
  std::shared_ptr<BootloaderSequence> sequence_;
};

}  // namespace vkc
