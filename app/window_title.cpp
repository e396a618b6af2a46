/*
 * Joins name, version and selected link into the title. Over USB with address 3 and address text
 * "3", it ends in "USB:   #3".
 */
#include "app/window_title.h"

namespace vkc {

QString buildWindowTitle(const TitleInputs& inputs) {
  const QString tenBlanks(10, QLatin1Char(' '));
  const QString threeBlanks(3, QLatin1Char(' '));
  QString title = inputs.ServiceSWName + tenBlanks + QStringLiteral("V ") + QString::asprintf("%0.2f", kSoftwareVersion);
  if (inputs.ConETH) {
    title += tenBlanks + QStringLiteral("Ethernet:") + threeBlanks + inputs.ethernetAddress;
  } else if (inputs.ServiceSWAddress != 0) {
    title += tenBlanks + QStringLiteral("USB:");
  }
  // Address 0 adds no number, so without Ethernet the title ends after the version.
  if (inputs.ServiceSWAddress != 0) title += threeBlanks + QStringLiteral("#") + inputs.addressText;
  return title;
}

}  // namespace vkc
