#pragma once
// Box texts, status-line texts and debug output on standard error, each line with its time, for
// a tool that runs without a window (a service's journal) or unattended from a terminal. Each
// text is one write of whole lines, so the lines of several texts never interleave.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

#include "controls/message_log.h"

namespace vkc {

class ConsoleEcho {
 public:
  using Writer = std::function<void(const QByteArray&)>;
  using Clock = std::function<QDateTime()>;

  // Writes to standard error; `toTerminal` says whether that is a terminal.
  ConsoleEcho();
  // Tests write elsewhere, with their own clock.
  ConsoleEcho(Writer writer, bool toTerminal, Clock clock);

  bool toTerminal() const { return toTerminal_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }

  // "2027-01-04 15:43:04.125 box: Caption: text"; a text of several lines gives several lines.
  void message(const LoggedMessage& message);
  void debugLine(const QString& text);
  // A line of the tool's own (start, stop).
  void note(const QString& text);

 private:
  void write(const QDateTime& time, const char* kind, const QString& text);

  Writer writer_;
  bool toTerminal_ = false;
  Clock clock_;
  bool enabled_ = false;
};

}  // namespace vkc
