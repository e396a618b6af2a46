#pragma once
// The computer's clock as the monitoring features read it, so tests can set the time.

#include <QDateTime>
#include <QString>

namespace vkc {

class MonitorClock {
 public:
  virtual ~MonitorClock() = default;
  // The present moment (with milliseconds); local or universal time as the caller converts.
  virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

// `ReturnActualTime`: the local date-time of `moment` as "2026-03-05 14:07:09".
QString ReturnActualTime(const QDateTime& moment);

}  // namespace vkc
