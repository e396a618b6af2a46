#pragma once
// When the full connection to the controller was lost and when it came back: the event texts
// for the event list ("Link lost at 13:52:10", "Link regained at 13:53:00 after an outage of
// 50 s") and the time the status line names while the controller is gone.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vkc {

// "50 s", "2 min 5 s", "1 h 2 min 5 s".
QString outageDurationText(qint64 seconds);

class LinkOutages {
 public:
  using Clock = std::function<QDateTime()>;
  explicit LinkOutages(Clock clock = &QDateTime::currentDateTime) : clock_(std::move(clock)) {}

  // Whether the full connection stands now; the event's text when that changed since the last
  // call. The first connection is no regained link, and before it nothing was lost.
  std::optional<QString> observe(bool fullConnection);

  // Since when the controller has been gone; nothing while it is connected or before the first
  // connection.
  const std::optional<QDateTime>& goneSince() const { return goneSince_; }

 private:
  Clock clock_;
  bool connected_ = false;
  std::optional<QDateTime> goneSince_;
};

}  // namespace vkc
