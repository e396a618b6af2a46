#include "controls/debug_output.h"

#include "controls/control_model.h"

namespace vkc {

void DebugOutput::DebugMsg(const QString& text) {
  const Control* enable = controls_.find(QStringLiteral("checkBox_EnableDebugOutput"));
  Control* textBox = controls_.find(QStringLiteral("textBox_debug"));
  if (!enable || !textBox || !enable->checked()) return;
  QString content = textBox->text() + text + QLatin1Char('\n');
  const qsizetype lines = content.count(QLatin1Char('\n'));
  if (lines > kMaxLines) {
    // Drop the oldest tenth beyond the cap at once, so trimming is rare.
    qsizetype cut = 0;
    for (qsizetype drop = lines - kMaxLines + kMaxLines / 10; drop > 0; --drop) {
      cut = content.indexOf(QLatin1Char('\n'), cut) + 1;
    }
    content.remove(0, cut);
  }
  textBox->setText(content);
}

}  // namespace vkc
