#include "firmware/firmware_outcome.h"

#include <QStringList>

namespace vkc {

namespace {

// The report in one line, without its heading: the status line has room for one.
QString oneLine(const QString& report) {
  QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (!lines.isEmpty() && lines.front().startsWith(QLatin1String("Firmware Update Error"))) lines.removeFirst();
  return lines.join(QLatin1Char(' '));
}

}  // namespace

QString firmwareOutcomeText(const FirmwareOutcome& outcome) {
  const QString at = outcome.at.toString(QStringLiteral("HH:mm"));
  switch (outcome.status) {
    case BootloaderSeSoTcpStatuses::Successful:
      if (outcome.installedVersion.isEmpty()) return QStringLiteral("Updated at %1 (the controller restarts)").arg(at);
      return QStringLiteral("Updated to %1 at %2").arg(outcome.installedVersion, at);
    case BootloaderSeSoTcpStatuses::Error:
      if (outcome.cancelled) return QStringLiteral("Cancelled at %1").arg(at);
      return QStringLiteral("Failed at %1: %2").arg(at, oneLine(outcome.errorText));
    case BootloaderSeSoTcpStatuses::Running:
    case BootloaderSeSoTcpStatuses::Idle: break;
  }
  return QStringLiteral("Idle");
}

}  // namespace vkc
