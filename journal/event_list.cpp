#include "journal/event_list.h"

#include <QStringList>

#include "controls/control.h"

namespace vkc {

EventList::EventList(MessageLog& log, Control& list) : list_(list) {
  for (const LoggedMessage& message : log.entries()) take(message);
  show();
  log.addListener([this](const LoggedMessage& message) {
    if (message.kind == MessageKind::Status) return;
    take(message);
    show();
  });
}

QString EventList::line(const LoggedMessage& message) {
  QString text = message.text.simplified();
  return message.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ") + text;
}

void EventList::take(const LoggedMessage& message) {
  if (message.kind == MessageKind::Status) return;
  lines_.push_back(line(message));
  if (lines_.size() > kCapacity) lines_.pop_front();
}

void EventList::show() { list_.setItems(QStringList(lines_.begin(), lines_.end())); }

}  // namespace vkc
