#pragma once
// `DebugMsg`: protocol diagnostics for the "Debug" page's text box, written only while
// "Enable Debug Output" is checked. The box keeps the newest lines only, so a long session
// cannot grow it without bound.

#include <QString>

#include <functional>

namespace vkc {

class ControlModel;

// Writes to `textBox_debug` while `checkBox_EnableDebugOutput` is checked. A line costs the
// same at any fill level: it is appended, and only when the box is over one of its caps is the
// text rewritten, with a tenth dropped beyond the cap so that this stays rare.
class DebugOutput {
 public:
  // The box holds at most this many lines and this many characters (1 MiB of the ASCII text
  // the tool writes): 5,000 lines of a few megabytes each would otherwise be as many gigabytes.
  static constexpr qsizetype kMaxLines = 5000;
  static constexpr qsizetype kMaxCharacters = 1024 * 1024;
  // One message longer than this keeps its start and says how much of it was left out, so a
  // single message cannot push every other line out of the box.
  static constexpr qsizetype kMaxMessageCharacters = 64 * 1024;

  explicit DebugOutput(ControlModel& controls) : controls_(controls) {}

  void DebugMsg(const QString& text);
  // Also hands every line to `echo` (standard error of a tool without a window), whether the
  // box is enabled or not: nobody can tick it there.
  void setEcho(std::function<void(const QString&)> echo) { echo_ = std::move(echo); }

 private:
  ControlModel& controls_;
  std::function<void(const QString&)> echo_;
  // The box's line count as of this object's last write, and the text length then: a
  // different length means someone else (a test, a future clear button) changed the text, and
  // the lines are counted again.
  qsizetype lines_ = 0;
  qsizetype length_ = 0;
};

}  // namespace vkc
