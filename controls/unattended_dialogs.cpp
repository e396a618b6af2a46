#include "controls/unattended_dialogs.h"

#include "controls/control.h"
#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "controls/message_log.h"

namespace vkc {
namespace {

QString answerName(MessageResult answer) {
  switch (answer) {
    case MessageResult::Yes: return QStringLiteral("Yes");
    case MessageResult::No: return QStringLiteral("No");
    case MessageResult::OK: break;
  }
  return QStringLiteral("OK");
}

// The status line holds one line.
QString oneLine(const QString& text) {
  QString line = text;
  // The pair is replaced first so that it yields one space: "a\r\nb" becomes "a b", with no
  // carriage return left behind.
  line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return line.replace(QLatin1Char('\t'), QLatin1Char(' '));
}

}  // namespace

MessageResult UnattendedDialogs::answerWithoutPerson(const MessageBoxRequest& request) {
  if (request.buttons != MessageButtons::YesNo) return MessageResult::OK;
  // A Yes/No request whose default was left at OK also ends up as No.
  return request.defaultAnswer == MessageResult::Yes ? MessageResult::Yes : MessageResult::No;
}

MessageResult UnattendedDialogs::showMessage(const MessageBoxRequest& request) {
  const QString text = request.caption.isEmpty() ? oneLine(request.text) : request.caption + QStringLiteral(": ") + oneLine(request.text);
  messages_.recordBox(text);
  if (!attendance_.unattended()) return window_.showMessage(request);
  const MessageResult answer = answerWithoutPerson(request);
  report(text, QStringLiteral("Message box answered %1 without a person: %2").arg(answerName(answer), text));
  return answer;
}

std::optional<QString> UnattendedDialogs::chooseFile(const FileDialogRequest& request) {
  if (!attendance_.unattendedSwitch) return window_.chooseFile(request);
  const QString text = QStringLiteral("File dialog %1 cancelled: nobody at the window to choose a file").arg(request.dialogName);
  report(text, text);
  return std::nullopt;
}

std::optional<std::vector<bool>> UnattendedDialogs::reviewTable(const ReviewTable& table) {
  if (!attendance_.unattended()) return window_.reviewTable(table);
  const QString text = QStringLiteral("%1 cancelled: nobody at the window to tick its rows").arg(table.title);
  report(text, text);
  return std::nullopt;
}

void UnattendedDialogs::report(const QString& statusText, const QString& debugText) {
  // The label is optional: without it, the debug output still gets the message.
  if (Control* status = controls_.find(QStringLiteral("label_status"))) status->setText(statusText);
  debug_.DebugMsg(debugText);
}

}  // namespace vkc
