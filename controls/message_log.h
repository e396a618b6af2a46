#pragma once
// The texts the tool shows a person: message boxes, the status line and the events worth
// keeping (a link lost and regained, what a write did), each with the time it came, in one
// bounded place. A service without a window reads them here (on standard error as
// they come, or later by asking), since nobody sees the window's status line.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace vkc {

enum class MessageKind { Box, Status, Event };

// "box", "status" or "event", as readers outside the window see the kind.
const char* messageKindName(MessageKind kind);

struct LoggedMessage {
  std::uint64_t sequence = 0;  // counts from 1; tells a reader which texts it has not seen
  QDateTime time;
  MessageKind kind = MessageKind::Box;
  QString text;
};

class MessageLog {
 public:
  // The newest texts kept; a long unattended run drops the oldest.
  static constexpr std::size_t kCapacity = 1000;
  using Clock = std::function<QDateTime()>;
  using Listener = std::function<void(const LoggedMessage&)>;

  explicit MessageLog(Clock clock = &QDateTime::currentDateTime) : clock_(std::move(clock)) {}

  void recordBox(const QString& text);
  // The status line changes for its colour too, and shows an unattended box's text right after
  // the box itself: a status text is kept only when it is not the one just kept.
  void recordStatus(const QString& text);
  // Something that happened and that the status line alone would not keep long enough.
  void recordEvent(const QString& text);

  // Called with every text kept, as it comes, in the order the listeners were added.
  void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  // Oldest first.
  const std::deque<LoggedMessage>& entries() const { return entries_; }

 private:
  void add(MessageKind kind, const QString& text);

  Clock clock_;
  std::vector<Listener> listeners_;
  std::deque<LoggedMessage> entries_;
  std::uint64_t nextSequence_ = 1;
  QString lastStatus_;
};

}  // namespace vkc
