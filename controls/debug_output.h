#pragma once
// `DebugMsg`: protocol diagnostics for the "Debug" page's text box, written only while
// "Enable Debug Output" is checked. The box keeps the newest lines only, so a long session
// cannot grow it without bound.

#include <QString>

namespace vkc {

class ControlModel;

// Writes to `textBox_debug` while `checkBox_EnableDebugOutput` is checked.
class DebugOutput {
 public:
  static constexpr int kMaxLines = 5000;

  explicit DebugOutput(ControlModel& controls) : controls_(controls) {}

  void DebugMsg(const QString& text);

 private:
  ControlModel& controls_;
};

}  // namespace vkc
