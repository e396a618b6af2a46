#pragma once
// Configuration files: "Export Config" writes every value the window shows into an INI file,
// "Import Config" fills the input controls from one, for the user to review and send with
// "Write Config". Import never talks to the controller.

#include <QSet>
#include <QString>

#include <optional>

#include "files/import_marks.h"
#include "files/ini_rows.h"

namespace vkc {

class Control;
class DebugOutput;
class Dialogs;
class ParameterEngine;
class ProfileFile;

// The window controls the configuration files use besides the bound rows.
struct IniConfigControls {
  Control& importExpertSettings;  // checkBox_ImportExpertSettings
  Control& serialNumber;          // labelM_PAR_VER_HW_SERNR, the connected device's
  Control& status;                // label_status
};

class IniConfig {
 public:
  static constexpr int kMaxPathLength = 1023;

  IniConfig(IniConfigControls controls, ParameterEngine& params, Dialogs& dialogs, DebugOutput& debug);
  ~IniConfig();
  IniConfig(const IniConfig&) = delete;
  IniConfig& operator=(const IniConfig&) = delete;

  // The buttons: a file dialog, then the export or import.
  void ExportIniConfig();
  void ImportIniConfig();

  // Export and import of the file at `path`, which becomes `ini_path` (the remote interface
  // uses these). The export returns what went wrong, if anything; the file is then unchanged.
  std::optional<QString> exportTo(const QString& path);
  // Reports the outcome in the status line and the debug output and marks the differing rows.
  ImportSummary importFrom(const QString& path);

  // The export into `path`, leaving `ini_path` alone (the backup before a write); what could
  // not be written as shown goes into `summary` if given.
  std::optional<QString> writeConfiguration(const QString& path, ExportSummary* summary = nullptr);

  // The device's serial number equals the one stored in `file`.
  bool IsSerialNumberEqual(const ProfileFile& file) const;

  const QString& ini_path() const { return ini_path_; }
  ImportMarks& marks() { return marks_; }

 private:
  std::optional<QString> choosePath(const char* dialogName);
  std::optional<QString> refusedPath(const QString& path) const;
  QStringList unknownKeys(const ProfileFile& file) const;
  bool holdsDeviceAddress(const ProfileFile& file) const;
  void report(const ImportSummary& summary, const QString& path);
  void report(const ExportSummary& summary, const QString& path);

  IniConfigControls controls_;
  ParameterEngine& params_;
  Dialogs& dialogs_;
  DebugOutput& debug_;
  IniFileRows exportRows_;
  IniFileRows importRows_;
  QSet<QByteArray> srvParKeys_;  // lower case
  QSet<QByteArray> bigParKeys_;
  ImportMarks marks_;
  QString ini_path_;
};

// The value of `key` as the classic read gives it, or "ERROR" when it gives no character.
QByteArray ReadIniFile(const ProfileFile& file, const QByteArray& section, const QByteArray& key,
                       const QByteArray& fallback);

}  // namespace vkc
