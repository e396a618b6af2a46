#include "controls/message_log.h"

namespace vkc {

void MessageLog::recordBox(const QString& text) { add(MessageKind::Box, text); }

void MessageLog::recordStatus(const QString& text) {
  if (text == lastStatus_) return;
  lastStatus_ = text;
  if (text.isEmpty()) return;
  if (!entries_.empty() && entries_.back().kind == MessageKind::Box && entries_.back().text == text) return;
  add(MessageKind::Status, text);
}

void MessageLog::add(MessageKind kind, const QString& text) {
  entries_.push_back(LoggedMessage{nextSequence_++, clock_(), kind, text});
  if (entries_.size() > kCapacity) entries_.pop_front();
  if (listener_) listener_(entries_.back());
}

}  // namespace vkc
