#include "controls/message_log.h"

namespace vkc {

const char* messageKindName(MessageKind kind) {
  switch (kind) {
    case MessageKind::Box: return "box";
    case MessageKind::Status: return "status";
    case MessageKind::Event: return "event";
  }
  return "";
}

void MessageLog::recordEvent(const QString& text) { add(MessageKind::Event, text); }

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
  const LoggedMessage kept = entries_.back();
  for (const Listener& listener : listeners_) listener(kept);
}

}  // namespace vkc
