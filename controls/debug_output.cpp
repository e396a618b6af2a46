#include "controls/debug_output.h"

#include "controls/control_model.h"

namespace vkc {

void DebugOutput::DebugMsg(const QString& text) {
  const Control* enable = controls_.find(QStringLiteral("checkBox_EnableDebugOutput"));
  Control* textBox = controls_.find(QStringLiteral("textBox_debug"));
  if (!enable || !textBox || !enable->checked()) return;
  QString content = textBox->text();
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
  textBox->setText(content);
}

}  // namespace vkc
