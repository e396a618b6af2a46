#include "feature/remote_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include "feature/file_target.h"

namespace vkc {

const QString& remoteField(const QStringList& fields, int number) {
  if (number < 1 || number > fields.size()) throw RemoteCommandFailure(QStringLiteral("field %1 is missing").arg(number));
  return fields[number - 1];
}

QString remoteFileTarget(const QStringList& fields, int number, qint64 maxBytes) {
  const QString& given = remoteField(fields, number);
  if (given.isEmpty()) throw RemoteCommandFailure(QStringLiteral("the path is empty"));
  const QString path = QDir::current().absoluteFilePath(given);
  if (const std::optional<QString> refused = refusedFileTarget(path, maxBytes)) throw RemoteCommandFailure(*refused);
  return path;
}

int remoteChannelField(const QStringList& fields, int number) {
  const QString& text = remoteField(fields, number);
  if (text == QLatin1String("1")) return 1;
  if (text == QLatin1String("2")) return 2;
  throw RemoteCommandFailure(QStringLiteral("field %1 \"%2\" is not a channel (1 or 2)").arg(number).arg(text));
}

QString remoteReplyField(const QString& text) {
  QString field;
  field.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    switch (c.unicode()) {
      case '\r':
        // Skips the line feed of a pair so it counts as one break: "a\r\nb" gives "a. b", not "a.
        // . b".
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        field += QStringLiteral(". ");
        break;
      case '\n': field += QStringLiteral(". "); break;
      case '|': field += QStringLiteral("$7C"); break;
      case '<': field += QStringLiteral("$3C"); break;
      case '>': field += QStringLiteral("$3E"); break;
      // Escaping the escape sign keeps the text restorable: a literal "$7C" leaves as "$247C" and
      // cannot be mistaken for a bar.
      case '$': field += QStringLiteral("$24"); break;
      default: field += (c.unicode() < 0x20 || c.unicode() == 0x7F) ? QChar(u' ') : c; break;
    }
  }
  return field;
}

void RemoteCommands::add(const QString& name, RemoteNeed need, Handler handler, const QString& failurePrefix) {
  if (commands_.contains(name)) qFatal("Remote command registered twice: %s", qPrintable(name));
  commands_.insert(name, Command{std::move(handler), std::move(need), failurePrefix});
}

bool RemoteCommands::answersFromTool(const QStringList& fields) const {
  const Command* command = find(fields.value(0));
  return !command || command->need.answersFromTool(fields.mid(1));
}

const RemoteCommands::Command* RemoteCommands::find(const QString& name) const {
  const auto it = commands_.constFind(name);
  return it == commands_.constEnd() ? nullptr : &it.value();
}

QStringList RemoteCommands::names() const {
  QStringList names = commands_.keys();
  names.sort();
  return names;
}

std::optional<QString> RemoteCommands::run(const QStringList& fields) const {
  const Command* command = find(fields.value(0));
  if (!command) return QStringLiteral("Command not supported");
  try {
    return command->handler(fields.mid(1));
  } catch (const std::exception& failure) {
    // A failure ends this command only; the other commands of the request still run.
    // The description often repeats a field of the request or a text of a file or the system.
    return command->failurePrefix + remoteReplyField(QString::fromUtf8(failure.what()));
  }
}

std::chrono::milliseconds RemoteCommands::steadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void RemoteCommands::countFileRead(const QString& path) const {
  const QFileInfo file(path);
  const qint64 size = file.isFile() ? file.size() : 0;
  // Checked before adding, so a refused file uses up nothing: after 10 MiB, a 7 MiB file fails but
  // a 6 MiB one still fits.
  if (fileBytesInLine_ + size > kMaxFileTargetBytes) {
    throw RemoteCommandFailure(QStringLiteral("the files read by one line may hold %1 MiB together; nothing was done")
                                   .arg(kMaxFileTargetBytes / (1024 * 1024)));
  }
  fileBytesInLine_ += size;
}

}  // namespace vkc

namespace vkc {

NumberText RemoteCommands::replyNumbers() const {
  return numberFormat_ == RemoteNumberFormat::Point ? NumberText::invariant() : NumberText();
}

QString RemoteCommands::replyNumber(const QString& shown) const {
  if (numberFormat_ == RemoteNumberFormat::Locale) return shown;
  return NumberText::translate(shown, NumberText(), NumberText::invariant());
}

std::optional<QString> RemoteCommands::typedNumber(const QString& sent) const {
  if (numberFormat_ == RemoteNumberFormat::Locale || sent.isEmpty()) return sent;
  if (!NumberText::invariant().toDouble(sent)) return std::nullopt;
  return NumberText::translate(sent, NumberText::invariant(), NumberText());
}

}  // namespace vkc
