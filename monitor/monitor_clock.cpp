/*
 * Formats a moment as local time text, dropping its milliseconds.
 */
#include "monitor/monitor_clock.h"

namespace vkc {

QString ReturnActualTime(const QDateTime& moment) {
  return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace vkc
