#include "files/ini_config.h"

#include "controls/control.h"
#include "controls/debug_output.h"
#include "controls/dialogs.h"
#include "files/export_report.h"
#include "files/import_report.h"
#include "files/profile_file.h"
#include "params/parameter_engine.h"
#include "controls/file_dialogs.h"

namespace vkc {
namespace {

const QByteArray kSerialNumberKey("labelM_PAR_VER_HW_SERNR");

}  // namespace

QByteArray ReadIniFile(const ProfileFile& file, const QByteArray& section, const QByteArray& key,
                       const QByteArray& fallback) {
  const QByteArray value = file.getString(section, key, fallback);
  return value.isEmpty() ? QByteArrayLiteral("ERROR") : value;
}

IniConfig::IniConfig(IniConfigControls controls, ParameterEngine& params, Dialogs& dialogs, DebugOutput& debug)
    : controls_(controls),
      params_(params),
      dialogs_(dialogs),
      debug_(debug),
      exportRows_(ParConfigMode::IniExport, params.numbers()),
      importRows_(ParConfigMode::IniImport, params.numbers()) {
  for (const BindingRow& row : params.table().rows()) {
    (row.kind == RowKind::Text ? bigParKeys_ : srvParKeys_).insert(row.label.toLatin1().toLower());
  }
  params_.sweep().setHandler(ParConfigMode::IniExport, &exportRows_);
  params_.sweep().setHandler(ParConfigMode::IniImport, &importRows_);
}

IniConfig::~IniConfig() {
  params_.sweep().setHandler(ParConfigMode::IniExport, nullptr);
  params_.sweep().setHandler(ParConfigMode::IniImport, nullptr);
}

std::optional<QString> IniConfig::choosePath(const char* dialogName) {
  const std::optional<FileDialogRequest> request = fileDialogRequest(QLatin1String(dialogName));
  if (!request) return std::nullopt;
  std::optional<QString> path = dialogs_.chooseFile(*request);
  if (!path || path->size() < 2) return std::nullopt;
  return path;
}

std::optional<QString> IniConfig::refusedPath(const QString& path) const {
  if (path.size() <= kMaxPathLength) return std::nullopt;
  return QStringLiteral("The file path is longer than %1 characters.").arg(kMaxPathLength);
}

void IniConfig::ExportIniConfig() {
  const std::optional<QString> path = choosePath("saveFileDialog_Ini");
  if (!path) return;
  if (const std::optional<QString> error = exportTo(*path)) {
    dialogs_.showMessage({QStringLiteral("The configuration file could not be written; nothing was changed.\n%1\n%2")
                              .arg(*path, *error),
                          QStringLiteral("Export Config"), MessageButtons::OK, MessageIcon::Error, {}});
  }
}

void IniConfig::ImportIniConfig() {
  if (const std::optional<QString> path = choosePath("openFileDialog_Ini")) importFrom(*path);
}

std::optional<QString> IniConfig::exportTo(const QString& path) {
  if (auto refused = refusedPath(path)) return refused;
  ini_path_ = path;
  ExportSummary summary;
  std::optional<QString> error = writeConfiguration(path, &summary);
  if (!error) report(summary, path);
  return error;
}

std::optional<QString> IniConfig::writeConfiguration(const QString& path, ExportSummary* summary) {
  QString readError;
  ProfileFile file = ProfileFile::load(path, &readError);
  // A file that is there but cannot be read (or only as UTF-16) would lose its other sections
  // if written anew.
  if (!readError.isEmpty()) return readError;
  exportRows_.beginExport(file, summary);
  params_.PAR_Config(ParConfigMode::IniExport);
  exportRows_.end();
  return file.save(path);
}

ImportSummary IniConfig::importFrom(const QString& path) {
  ImportSummary summary;
  if (auto refused = refusedPath(path)) {
    summary.readError = *refused;
  } else {
    ini_path_ = path;
    // One open decides: what the path holds when it is opened is what the reply names (a FIFO
    // swapped in after an earlier look is no missing file).
    ProfileFile file = ProfileFile::load(path, &summary.readError, &summary.fileMissing);
    if (summary.fileMissing) summary.readError = QStringLiteral("the file does not exist");
    if (summary.readError.isEmpty()) {
      if (std::optional<QString> refused = file.notAConfiguration()) {
        summary.readError = *refused;
        file = ProfileFile();
      }
    }
    const bool sameSerialNumber = IsSerialNumberEqual(file);
    summary.calibrationSkipped = controls_.importExpertSettings.checked() && !sameSerialNumber;
    summary.deviceAddressSkipped = !sameSerialNumber && holdsDeviceAddress(file);
    importRows_.beginImport(file, summary, summary.calibrationSkipped, !sameSerialNumber);
    params_.PAR_Config(ParConfigMode::IniImport);
    importRows_.end();
    summary.unknown = unknownKeys(file);
  }
  report(summary, path);
  // The entries belong to the controller connected now, also those that held the same value.
  const QString fileName = QFileInfo(path).fileName();
  for (const BoundRow* row : summary.imported) params_.entries().claim(*row->input, EntrySource::File, fileName);
  marks_.take(summary);
  return summary;
}

bool IniConfig::IsSerialNumberEqual(const ProfileFile& file) const {
  const std::optional<std::int32_t> device = params_.numbers().toInt32(controls_.serialNumber.text());
  const std::optional<std::int32_t> stored = NumberText::invariant().toInt32(
      file.decode(ReadIniFile(file, kSrvPar, kSerialNumberKey, QByteArrayLiteral("---"))));
  return device && stored && *device == *stored;
}

bool IniConfig::holdsDeviceAddress(const ProfileFile& file) const {
  for (const BindingRow& row : params_.table().rows()) {
    if (row.block != RowBlock::DeviceAddress) continue;
    const std::optional<QByteArray> value = file.value(kSrvPar, row.label.toLatin1());
    if (value && !value->isEmpty()) return true;
  }
  return false;
}

QStringList IniConfig::unknownKeys(const ProfileFile& file) const {
  QStringList unknown;
  for (const QByteArray& key : file.keys(kSrvPar)) {
    if (!srvParKeys_.contains(key.toLower())) unknown.append(file.decode(key));
  }
  for (const QByteArray& key : file.keys(kBigPar)) {
    if (!bigParKeys_.contains(key.toLower())) unknown.append(file.decode(key));
  }
  return unknown;
}

void IniConfig::report(const ImportSummary& summary, const QString& path) {
  controls_.status.setText(importStatusText(summary));
  for (const QString& line : importDebugLines(summary, path)) debug_.DebugMsg(line);
}

void IniConfig::report(const ExportSummary& summary, const QString& path) {
  controls_.status.setText(exportStatusText(summary));
  for (const QString& line : exportDebugLines(summary, path)) debug_.DebugMsg(line);
}

}  // namespace vkc
