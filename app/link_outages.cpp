#include "app/link_outages.h"

#include <QStringList>

namespace vkc {
namespace {

QString clockTime(const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

}  // namespace

QString outageDurationText(qint64 seconds) {
  if (seconds < 0) seconds = 0;
  const qint64 hours = seconds / 3600;
  const qint64 minutes = seconds % 3600 / 60;
  QStringList parts;
  if (hours > 0) parts << QStringLiteral("%1 h").arg(hours);
  if (hours > 0 || minutes > 0) parts << QStringLiteral("%1 min").arg(minutes);
  parts << QStringLiteral("%1 s").arg(seconds % 60);
  return parts.join(QLatin1Char(' '));
}

std::optional<QString> LinkOutages::observe(bool fullConnection) {
  if (fullConnection == connected_) return std::nullopt;
  connected_ = fullConnection;
  const QDateTime now = clock_();
  if (!fullConnection) {
    goneSince_ = now;
    return QStringLiteral("Link lost at %1").arg(clockTime(now));
  }
  if (!goneSince_) return std::nullopt;
  const QString text = QStringLiteral("Link regained at %1 after an outage of %2")
                           .arg(clockTime(now), outageDurationText(goneSince_->secsTo(now)));
  goneSince_.reset();
  return text;
}

}  // namespace vkc
