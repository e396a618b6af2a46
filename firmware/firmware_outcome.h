#pragma once
// What the firmware group says once an update has ended, until the next one starts: the
// outcome with the time it came, and after a success the version the controller reports once
// it is back. Without this the status fell back to "Idle" and nobody could tell afterwards
// whether the update had worked.

#include <QString>
#include <QTime>

#include "firmware/bootloader_messages.h"

namespace vkc {

struct FirmwareOutcome {
  BootloaderSeSoTcpStatuses status = BootloaderSeSoTcpStatuses::Idle;
  bool cancelled = false;    // the error is the user's (or a program's) cancel
  QTime at;                  // when the update ended
  QString errorText;         // the report of an error, as its message box has it
  QString installedVersion;  // reported by the controller after a success; empty until then
};

// "Idle", "Updated at 13:54 (the controller restarts)", "Updated to 5.13 at 13:54",
// "Failed at 13:52: <the report in one line>", "Cancelled at 13:50".
QString firmwareOutcomeText(const FirmwareOutcome& outcome);

}  // namespace vkc
