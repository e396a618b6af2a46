#include "controls/debug_output.h"

#include "controls/control_model.h"

namespace vkc {
namespace {

QString boundedMessage(const QString& text) {
  if (text.size() <= DebugOutput::kMaxMessageCharacters) return text;
  const QString note = QStringLiteral(" … (%1 more characters not shown)");
  const qsizetype kept = DebugOutput::kMaxMessageCharacters - note.size() - 12;
  return text.left(kept) + note.arg(text.size() - kept);
}

}  // namespace

void DebugOutput::DebugMsg(const QString& message) {
  const QString text = boundedMessage(message);
  if (echo_) echo_(text);
  const Control* enable = controls_.find(QStringLiteral("checkBox_EnableDebugOutput"));
  Control* textBox = controls_.find(QStringLiteral("textBox_debug"));
  if (!enable || !textBox || !enable->checked()) return;
  if (textBox->text().size() != length_) lines_ = textBox->text().count(QLatin1Char('\n'));
  const qsizetype added = text.count(QLatin1Char('\n')) + 1;
  if (lines_ + added <= kMaxLines && textBox->text().size() + text.size() + 1 <= kMaxCharacters) {
    textBox->appendLine(text);
    lines_ += added;
  } else {
    // Drop the oldest lines until a tenth of each cap is free, so rewriting the whole text is
    // rare whichever cap was reached.
    QString content = textBox->text() + text + QLatin1Char('\n');
    qsizetype lines = content.count(QLatin1Char('\n'));
    const qsizetype keptLines = kMaxLines - kMaxLines / 10;
    const qsizetype keptCharacters = kMaxCharacters - kMaxCharacters / 10;
    if (lines > kMaxLines || content.size() > kMaxCharacters) {
      qsizetype cut = 0;
      while ((lines > keptLines || content.size() - cut > keptCharacters) && cut < content.size()) {
        const qsizetype end = content.indexOf(QLatin1Char('\n'), cut);
        if (end < 0) break;
        cut = end + 1;
        --lines;
      }
      content.remove(0, cut);
    }
    textBox->setText(content);
    lines_ = lines;
  }
  length_ = textBox->text().size();
}

}  // namespace vkc
