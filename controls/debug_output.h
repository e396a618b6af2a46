#pragma once
// `DebugMsg`: protocol diagnostics for the "Debug" page's text box, written only while
// "Enable Debug Output" is checked. The box keeps the newest lines only, so a long session
// cannot grow it without bound.

#include <QString>

namespace vkc {

class Control;

class DebugOutput {
 public:
  static constexpr int kMaxLines = 5000;

  DebugOutput(Control& enableCheckBox, Control& textBox) : enable_(enableCheckBox), textBox_(textBox) {}

  void DebugMsg(const QString& text);

 private:
  Control& enable_;
  Control& textBox_;
  int lines_ = 0;
};

}  // namespace vkc
