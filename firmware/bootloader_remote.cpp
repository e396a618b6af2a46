#include "firmware/bootloader_remote.h"

#include <cmath>

#include "controls/control.h"
#include "feature/file_target.h"
#include "feature/remote_commands.h"
#include "firmware/bootloader_sequence.h"
#include "firmware/hex_record_check.h"

namespace vkc {
namespace {

const QString kExceptionPrefix = QStringLiteral("SeSo Exception: ");

// A file without lines has a progress bar without steps: nothing to show but 0.
QString percent(const Control& progressBar) {
  if (progressBar.maximum() <= 0) return QStringLiteral("0");
  // Rounded to the nearest whole percent: 2 of 3 lines give 67. The factor 100.0 makes the
  // division a floating-point one.
  return QString::number(std::lround(progressBar.value() * 100.0 / progressBar.maximum()));
}

}  // namespace

QString TCPIF_Bootloader(BootloaderSequence& sequence, const Control& progressBar, const QStringList& fields) {
  if (fields.isEmpty()) return kExceptionPrefix + QStringLiteral("the sub command is missing");
  const QString& sub = fields.first();
  if (sub == QStringLiteral("Start")) {
    if (fields.size() < 2 || fields[1].isEmpty()) {
      return kExceptionPrefix + QStringLiteral("the path of the firmware file is missing");
    }
    // A FIFO, a device or a huge file would stall the cycle when the update opens it.
    if (const std::optional<QString> refused = refusedFileTarget(fields[1])) {
      return kExceptionPrefix + remoteReplyField(*refused);
    }
    if (sequence.running()) return kExceptionPrefix + QStringLiteral("an update is already running");
    if (!sequence.connectionStands()) return kExceptionPrefix + QStringLiteral("no controller is connected");
    // Refused while the controller still runs its firmware; the update checks the file again
    // when it opens it, in case it changes in between.
    if (const std::optional<std::uint32_t> line = firstLineThatIsNoHexRecord(fields[1])) {
      return kExceptionPrefix + QString::fromStdString(notAHexRecordText(*line));
    }
    if (!sequence.startRemote(fields[1])) return kExceptionPrefix + QStringLiteral("an update is already running");
    return QStringLiteral("OK");
  }
  if (sub == QStringLiteral("Cancel")) {
    switch (sequence.cancel(/*inABox=*/false)) {
      case BootloaderSequence::CancelResult::Cancelled: return QStringLiteral("OK");
      case BootloaderSequence::CancelResult::NothingRunning:
        return kExceptionPrefix + QStringLiteral("no update is running");
      case BootloaderSequence::CancelResult::BootCommandSent:
        return kExceptionPrefix + QStringLiteral("the boot command has been sent, the update can no longer be cancelled");
    }
  }
  if (sub == QStringLiteral("Get Status")) {
    // The error text may quote a line of the firmware file or a path.
    return statusName(sequence.BootloaderSeSoTcpStatus()) + QLatin1Char('|') + percent(progressBar) +
           QLatin1Char('|') + remoteReplyField(sequence.BootloaderSeSoTcpErrorText());
  }
  return QStringLiteral("Unknown sub command: ") + remoteReplyField(sub);
}

}  // namespace vkc
