#include "files/ini_config.h"

#include <QFileInfo>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "controls/dialogs.h"
#include "controls/file_dialogs.h"
#include "files/export_report.h"
#include "files/import_report.h"
#include "files/profile_file.h"
#include "params/parameter_engine.h"

namespace vkc {
namespace {

const QByteArray kSerialNumberKey("labelM_PAR_VER_HW_SERNR");

// A button's text says what runs while it runs, and goes back afterwards.
class ProgressText {
 public:
  ProgressText(Control* button, const QString& text) : button_(button) {
    if (!button_) return;
    saved_ = button_->text();
    button_->setText(text);
  }
  ~ProgressText() {
    if (button_) button_->setText(saved_);
  }
  ProgressText(const ProgressText&) = delete;
  ProgressText& operator=(const ProgressText&) = delete;

 private:
  Control* button_;
  QString saved_;
};

}  // namespace

QByteArray ReadIniFile(const ProfileFile& file, const QByteArray& section, const QByteArray& key,
                       const QByteArray& fallback) {
  const QByteArray value = file.getString(section, key, fallback);
  // An empty value, even an empty fallback, comes back as "ERROR", so callers cannot tell a key
  // without a value by testing for empty.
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
    const QByteArray key = row.label.toLatin1().toLower();
    (row.kind == RowKind::Text ? fileKeys_.bigPar : fileKeys_.srvPar).insert(key);
    // Looked for in the numeric section whatever the row's kind (see holdsDeviceAddress).
    if (row.block == RowBlock::DeviceAddress) fileKeys_.alsoRead.insert(key);
  }
  fileKeys_.alsoRead.insert(kSerialNumberKey.toLower());
  params_.sweep().setHandler(ParConfigMode::IniExport, &exportRows_);
  params_.sweep().setHandler(ParConfigMode::IniImport, &importRows_);
}

IniConfig::~IniConfig() {
  // The sweep holds pointers to this object's members, so they are withdrawn before the members
  // go. The parameter engine must therefore outlive this object.
  params_.sweep().setHandler(ParConfigMode::IniExport, nullptr);
  params_.sweep().setHandler(ParConfigMode::IniImport, nullptr);
}

std::optional<QString> IniConfig::choosePath(const char* dialogName) {
  const std::optional<FileDialogRequest> request = fileDialogRequest(QLatin1String(dialogName));
  if (!request) return std::nullopt;
  std::optional<QString> path = dialogs_.chooseFile(*request);
  // A cancelled dialog and a path of fewer than two characters are treated alike: nothing happens
  // and no message appears.
  if (!path || path->size() < 2) return std::nullopt;
  return path;
}

std::optional<QString> IniConfig::refusedPath(const QString& path) const {
  // A path of exactly kMaxPathLength characters is still accepted.
  if (path.size() <= kMaxPathLength) return std::nullopt;
  return QStringLiteral("The file path is longer than %1 characters.").arg(kMaxPathLength);
}

bool IniConfig::refusedWhileBusy(const char* what) {
  if (!busy()) return false;
  const QString text = QStringLiteral("%1: not started, %2").arg(QLatin1String(what), kBusy);
  controls_.status.setText(text);
  debug_.DebugMsg(text);
  return true;
}

void IniConfig::ExportIniConfig() {
  // Asked before the dialog: the user learns at once, and chooses no file for nothing.
  if (refusedWhileBusy("Config export")) return;
  const std::optional<QString> path = choosePath("saveFileDialog_Ini");
  if (!path || refusedWhileBusy("Config export")) return;
  const std::optional<QString> error = exportTo(*path);
  // Stopped because the window closes: nobody is there for a box.
  if (error == kExportStopped) {
    controls_.status.setText(QStringLiteral("Config export: %1; the file is unchanged").arg(*error));
  } else if (error) {
    dialogs_.showMessage({QStringLiteral("The configuration file could not be written; nothing was changed.\n%1\n%2")
                              .arg(*path, *error),
                          QStringLiteral("Export Config"), MessageButtons::OK, MessageIcon::Error, {}});
  }
}

void IniConfig::ImportIniConfig() {
  if (refusedWhileBusy("Config import")) return;
  const std::optional<QString> path = choosePath("openFileDialog_Ini");
  if (!path || refusedWhileBusy("Config import")) return;
  importFrom(*path);
}

std::optional<QString> IniConfig::exportTo(const QString& path) {
  if (auto refused = refusedPath(path)) return refused;
  if (busy()) return kBusy;
  ini_path_ = path;
  const ConfigFileWritten written = write(userWork_, path, &controls_.exportButton);
  if (!written.error) report(written.summary, path);
  return written.error;
}

std::optional<QString> IniConfig::writeConfiguration(const QString& path, ExportSummary* summary) {
  // The backup runs inside the cycle, which holds every other device work meanwhile.
  if (backupWork_.running()) return kBusy;
  ConfigFileWritten written = write(backupWork_, path, nullptr);
  if (summary && !written.error) *summary = std::move(written.summary);
  return written.error;
}

ConfigFileWritten IniConfig::write(FileWork& work, const QString& path, Control* progress) {
  // The values as the window shows them now, taken in one go on the event thread.
  std::vector<ConfigFileValue> values;
  exportRows_.beginExport(values);
  params_.PAR_Config(ParConfigMode::IniExport);
  exportRows_.end();
  const ProgressText text(progress, QStringLiteral("Exporting..."));
  ConfigFileWritten written;
  work.run<ConfigFileWritten>(
      [path, values = std::move(values)](const std::atomic<bool>& stop) { return writeConfigFile(path, values, stop); },
      written);
  return written;
}

ImportSummary IniConfig::importFrom(const QString& path) {
  ImportSummary summary;
  if (auto refused = refusedPath(path)) {
    summary.readError = *refused;
    report(summary, path);
    marks_.take(summary);
    return summary;
  }
  if (busy()) {
    summary.notCarriedOut = kBusy;
    report(summary, path);
    return summary;
  }
  ini_path_ = path;
  // The entries belong to the controller connected when the import was asked for.
  const std::optional<std::int32_t> owner = params_.entries().connectedSerialNumber();
  std::optional<ConfigFileValues> file = readValues(path, &summary.notCarriedOut, &controls_.importButton);
  if (file && owner && params_.entries().connectedSerialNumber() != owner) {
    // Filled in now, the entries would be written to whichever controller connects next.
    summary.notCarriedOut = QStringLiteral("the connection to the controller was lost while the file was read");
    file.reset();
  }
  if (!file) {
    report(summary, path);
    return summary;
  }
  apply(*file, summary);
  report(summary, path);
  // The entries belong to the controller connected now, also those that held the same value.
  const QString fileName = QFileInfo(path).fileName();
  for (const BoundRow* row : summary.imported) params_.entries().claim(*row->input, EntrySource::File, fileName);
  marks_.take(summary);
  return summary;
}

std::optional<ConfigFileValues> IniConfig::readValues(const QString& path, QString* whyNot, Control* progress) {
  if (busy()) {
    *whyNot = kBusy;
    return std::nullopt;
  }
  ConfigFileValues file;
  const ProgressText text(progress, QStringLiteral("Importing..."));
  const FileWork::Outcome outcome = userWork_.run<ConfigFileValues>(
      [path, keys = fileKeys_](const std::atomic<bool>&) { return readConfigFileValues(path, keys); }, file);
  if (outcome.stopped) {
    *whyNot = QStringLiteral("it was stopped as the window closed");
    return std::nullopt;
  }
  return file;
}

void IniConfig::apply(const ConfigFileValues& file, ImportSummary& summary) {
  summary.readError = file.readError;
  summary.fileMissing = file.fileMissing;
  const bool sameSerialNumber = IsSerialNumberEqual(file);
  summary.calibrationSkipped = controls_.importExpertSettings.checked() && !sameSerialNumber;
  summary.deviceAddressSkipped = !sameSerialNumber && holdsDeviceAddress(file);
  importRows_.beginImport(file, summary, summary.calibrationSkipped, !sameSerialNumber);
  params_.PAR_Config(ParConfigMode::IniImport);
  importRows_.end();
  summary.unknown = file.firstUnknown;
  summary.unknownCount = file.unknownCount;
}

bool IniConfig::isDeviceSerialNumber(const QString& stored) const {
  const std::optional<std::int32_t> device = params_.numbers().toInt32(controls_.serialNumber.text());
  const std::optional<std::int32_t> inFile = NumberText::invariant().toInt32(stored);
  return device && inFile && *device == *inFile;
}

bool IniConfig::IsSerialNumberEqual(const ProfileFile& file) const {
  return isDeviceSerialNumber(file.decode(ReadIniFile(file, kSrvPar, kSerialNumberKey, QByteArrayLiteral("---"))));
}

bool IniConfig::IsSerialNumberEqual(const ConfigFileValues& file) const {
  QByteArray stored = file.value(kSrvPar, kSerialNumberKey).value_or(QByteArrayLiteral("---"));
  if (stored.isEmpty()) stored = QByteArrayLiteral("ERROR");
  return isDeviceSerialNumber(file.decode(stored));
}

bool IniConfig::holdsDeviceAddress(const ConfigFileValues& file) const {
  for (const BindingRow& row : params_.table().rows()) {
    if (row.block != RowBlock::DeviceAddress) continue;
    const std::optional<QByteArray> value = file.value(kSrvPar, row.label.toLatin1());
    if (value && !value->isEmpty()) return true;
  }
  return false;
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
