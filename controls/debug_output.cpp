#include "controls/debug_output.h"

#include "controls/control_model.h"

namespace vkc {

void DebugOutput::DebugMsg(const QString& text) {
  if (echo_) echo_(text);
  const Control* enable = controls_.find(QStringLiteral("checkBox_EnableDebugOutput"));
  Control* textBox = controls_.find(QStringLiteral("textBox_debug"));
  if (!enable || !textBox || !enable->checked()) return;
  if (textBox->text().size() != length_) lines_ = textBox->text().count(QLatin1Char('\n'));
  const qsizetype added = text.count(QLatin1Char('\n')) + 1;
  if (lines_ + added <= kMaxLines) {
    textBox->appendLine(text);
    lines_ += added;
  } else {
    // Drop the oldest tenth beyond the cap at once, so rewriting the whole text is rare.
    QString content = textBox->text() + text + QLatin1Char('\n');
    qsizetype lines = content.count(QLatin1Char('\n'));
    if (lines > kMaxLines) {
      qsizetype cut = 0;
      for (qsizetype drop = lines - kMaxLines + kMaxLines / 10; drop > 0; --drop, --lines) {
        cut = content.indexOf(QLatin1Char('\n'), cut) + 1;
      }
      content.remove(0, cut);
    }
    textBox->setText(content);
    lines_ = lines;
  }
  length_ = textBox->text().size();
}

}  // namespace vkc
