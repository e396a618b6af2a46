#pragma once
// The event list any user sees: what happened and when (a link lost and regained, what each
// write did, the texts of the message boxes), newest last, the newest 1,000 kept. It is made
// from the message log's boxes and events; the status line's passing texts stay out, they
// change with every cycle step.

#include <QString>

#include <deque>

#include "controls/message_log.h"

namespace vkc {

class Control;

class EventList {
 public:
  static constexpr std::size_t kCapacity = 1000;

  // Fills `list` (a list box) from `log`, now and with every text the log keeps from now on.
  EventList(MessageLog& log, Control& list);

  // One line of the list: "2027-01-04 13:52:10  text", line breaks shown as blanks.
  static QString line(const LoggedMessage& message);

 private:
  void take(const LoggedMessage& message);
  void show();

  Control& list_;
  std::deque<QString> lines_;
};

}  // namespace vkc
