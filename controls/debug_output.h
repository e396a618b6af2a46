#pragma once
// `DebugMsg`: protocol diagnostics for the "Debug" page's text box, written only while
// "Enable Debug Output" is checked. The box keeps the newest lines only, so a long session
// cannot grow it without bound.

#include <QString>

#include <functional>

namespace vkc {

class ControlModel;

// Writes to `textBox_debug` while `checkBox_EnableDebugOutput` is checked. A line costs the
// same at any fill level: it is appended, and only when the box is over its cap is the text
// rewritten, with a tenth of the lines dropped so that this stays rare.
class DebugOutput {
 public:
  static constexpr int kMaxLines = 5000;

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
