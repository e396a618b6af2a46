#pragma once
// Where the firmware path comes from before the user picks one: the first hex file of the
// "Additionals" folder beside the program's folder, else of the program's own folder, else a
// file whose name ends in "Y.hex" in the development folder (a setting, empty for none).

#include <QString>

namespace vkc {

struct HexFilePreset {
  QString initialDirectory;  // where the open-file dialog starts
  QString path;              // the firmware file found; empty for none
};

// `startupDirectory` is the program's folder. Files are taken in the order of their names.
HexFilePreset findPresetHexFile(const QString& startupDirectory, const QString& developmentDirectory);

}  // namespace vkc
