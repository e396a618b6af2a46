#pragma once
// Configuration files: "Export Config" writes every value the window shows into an INI file,
// "Import Config" fills the input controls from one, for the user to review and send with
// "Write Config". Import never talks to the controller.
//
// A file may hold up to 16 MiB: it is read, split and indexed (import) or read, rewritten and
// replaced (export) on a worker thread while the window goes on (see FileWork); the button
// says "Importing..." or "Exporting..." meanwhile. The inputs are filled afterwards in one go on
// the event thread, so the cycle never sees a half-done import. One import or export runs at a
// time (with "Compare with File…", which reads the file alike): a second one asked for
// meanwhile is refused with a message.

#include <QSet>
#include <QString>

#include <optional>

#include "files/config_file_values.h"
#include "files/config_file_write.h"
#include "files/file_work.h"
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
  Control& exportButton;          // button_ExportConfig: shows the progress of an export
  Control& importButton;          // button_ImportConfig: shows the progress of an import
};

class IniConfig {
 public:
  static constexpr int kMaxPathLength = 1023;
  // What a second import or export is told while one runs.
  static inline const QString kBusy =
      QStringLiteral("a configuration file is being imported or exported; try again when that has ended");

  IniConfig(IniConfigControls controls, ParameterEngine& params, Dialogs& dialogs, DebugOutput& debug);
  ~IniConfig();
  IniConfig(const IniConfig&) = delete;
  IniConfig& operator=(const IniConfig&) = delete;

  // The buttons: a file dialog, then the export or import.
  void ExportIniConfig();
  void ImportIniConfig();

  // Export and import of the file at `path`, which becomes `ini_path` (the remote interface
  // uses these). Both return once the work is done. The export returns what went wrong, if
  // anything; the file is then unchanged.
  std::optional<QString> exportTo(const QString& path);
  // Reports the outcome in the status line and the debug output and marks the differing rows.
  ImportSummary importFrom(const QString& path);
  // An import or export of exportTo/importFrom runs.
  bool busy() const { return userWork_.running(); }
  // Stops a running import or export before it changes anything (the window closes): an import
  // fills in nothing, an export leaves the file as it was unless it was already replaced.
  void stopFileWork() { userWork_.stop(); }

  // The export into `path`, leaving `ini_path` alone (the backup before a write); what could
  // not be written as shown goes into `summary` if given.
  std::optional<QString> writeConfiguration(const QString& path, ExportSummary* summary = nullptr);

  // The file's values as an import reads them, on the worker of the imports and exports (which
  // "Compare with File…" uses too); nothing while another one runs or when the window closed
  // meanwhile, and `whyNot` says which.
  std::optional<ConfigFileValues> readValues(const QString& path, QString* whyNot, Control* progress = nullptr);

  // The device's serial number equals the one stored in `file`.
  bool IsSerialNumberEqual(const ProfileFile& file) const;
  bool IsSerialNumberEqual(const ConfigFileValues& file) const;

  const QString& ini_path() const { return ini_path_; }
  ImportMarks& marks() { return marks_; }

 private:
  std::optional<QString> choosePath(const char* dialogName);
  std::optional<QString> refusedPath(const QString& path) const;
  bool refusedWhileBusy(const char* what);
  bool isDeviceSerialNumber(const QString& stored) const;
  bool holdsDeviceAddress(const ConfigFileValues& file) const;
  ConfigFileWritten write(FileWork& work, const QString& path, Control* progress);
  void apply(const ConfigFileValues& file, ImportSummary& summary);
  void report(const ImportSummary& summary, const QString& path);
  void report(const ExportSummary& summary, const QString& path);

  IniConfigControls controls_;
  ParameterEngine& params_;
  Dialogs& dialogs_;
  DebugOutput& debug_;
  IniFileRows exportRows_;
  IniFileRows importRows_;
  ConfigFileKeys fileKeys_;
  ImportMarks marks_;
  QString ini_path_;
  FileWork userWork_;    // the buttons' and the remote interface's import and export
  FileWork backupWork_;  // the backup before a write, which runs inside the cycle
};

// The value of `key` as the classic read gives it, or "ERROR" when it gives no character.
QByteArray ReadIniFile(const ProfileFile& file, const QByteArray& section, const QByteArray& key,
                       const QByteArray& fallback);

}  // namespace vkc
