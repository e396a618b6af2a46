#include "controls/debug_output.h"

#include "controls/control.h"

namespace vkc {

void DebugOutput::DebugMsg(const QString& text) {
  if (!enable_.checked()) return;
  QString content = textBox_.text();
  if (content.isEmpty()) lines_ = 0;  // the user may have cleared the box
  content += text;
  content += QLatin1Char('\n');
  lines_ += static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
  if (lines_ > kMaxLines) {
    // Drop the oldest tenth at once so trimming is rare.
    int drop = lines_ - kMaxLines + kMaxLines / 10;
    qsizetype cut = 0;
    for (; drop > 0 && cut >= 0; --drop) {
      cut = content.indexOf(QLatin1Char('\n'), cut);
      if (cut >= 0) ++cut;
      --lines_;
    }
    content.remove(0, cut < 0 ? content.size() : cut);
  }
  textBox_.setText(content);
}

}  // namespace vkc
