/*
 * Turns a dialog's name into a filled request by searching a fixed table. The result is only a
 * description: showing the dialog is left to whoever receives the request.
 */
#include "controls/file_dialogs.h"

#include <array>

namespace vkc {

namespace {

struct DialogSpec {
  const char* name;
  FileDialogMode mode;
  const char* fileName;
  const char* defaultExtension;
  const char* filter;
};

// Names must be unique, since the search stops at the first match. Save entries carry an
// extension, written without a dot, while open entries leave it empty.
constexpr std::array kDialogs{
    DialogSpec{"openFileDialog_Ini", FileDialogMode::Open, "Configuration file", "", "Configuration file (*.ini)|*.ini"},
    DialogSpec{"saveFileDialog_Ini", FileDialogMode::Save, "Configuration file", "ini", "Configuration file (*.ini)|*.ini"},
    DialogSpec{"openFileDialog_hex", FileDialogMode::Open, "Firmware", "", "HEX firmware file (*.hex)|*.hex"},
    DialogSpec{"openFileDialog_LUT", FileDialogMode::Open, "Lookup Table", "", "CSV text file (*.csv)|*.csv"},
    DialogSpec{"saveFileDialog_CSV", FileDialogMode::Save, "", "csv", "CSV text file (*.csv)|*.csv"},
    DialogSpec{"saveFileDialog_zrpar", FileDialogMode::Save, "Settings Dump File", "zrpar",
               "Settings dump file (*.zrpar)|*.zrpar"},
};

}  // namespace

std::optional<FileDialogRequest> fileDialogRequest(const QString& dialogName) {
  for (const DialogSpec& spec : kDialogs) {
    if (dialogName != QLatin1String(spec.name)) continue;
    // The initial directory is not in the table and stays empty, so a caller that wants one sets
    // it on the returned copy.
    FileDialogRequest request;
    request.dialogName = dialogName;
    request.mode = spec.mode;
    request.fileName = QString::fromUtf8(spec.fileName);
    request.defaultExtension = QString::fromUtf8(spec.defaultExtension);
    request.filter = QString::fromUtf8(spec.filter);
    return request;
  }
  return std::nullopt;
}

}  // namespace vkc
