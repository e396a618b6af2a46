#pragma once
// Settings dump files (".zrpar"): the values entered in the input controls, one sealed line
// per setting. Each line's CRC binds it to the firmware identification, version and build of
// the connected controller, which checks it before it takes the setting. Single lines can be
// sent to the controller from the "Maintenance" page.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include "files/dump_rows.h"

namespace vkc {

class Control;
class Dialogs;
class ParameterEngine;
class RequestLayer;

struct SettingsDumpControls {
  Control& version;   // label_uc_Version
  Control& build;     // label_uc_BuildNumber
  Control& sendText;  // textBox_Send_zrpar_FileString
};

class SettingsDump {
 public:
  // A line is 26 characters; the controller takes at most this many after "?SD".
  static constexpr int kMaxSendLength = 80;

  SettingsDump(SettingsDumpControls controls, ParameterEngine& params, RequestLayer& requests, Dialogs& dialogs);
  ~SettingsDump();
  SettingsDump(const SettingsDump&) = delete;
  SettingsDump& operator=(const SettingsDump&) = delete;

  // The "Create File" button: a save dialog, then the dump.
  void CreateFile_zrpar();
  // The dump of the entered values into `path`, written whole or not at all; what went wrong,
  // if anything.
  std::optional<QString> writeDump(const QString& path);

  void CreateFile_zrpar_AddPar(std::uint32_t parId, std::uint8_t inst, std::uint32_t value);
  std::uint32_t CalcDownloadSettingsCRC(std::uint32_t parId, std::uint8_t inst, std::uint32_t value);

  // Sends the line typed on the "Maintenance" page and shows the controller's verdict.
  void Send_zrpar_FileString();

  const QByteArray& zrparData() const { return zrparData_; }

 private:
  SettingsDumpControls controls_;
  ParameterEngine& params_;
  RequestLayer& requests_;
  Dialogs& dialogs_;
  DumpRows rows_;
  QByteArray zrparData_;
};

}  // namespace vkc
