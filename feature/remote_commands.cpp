#include "feature/remote_commands.h"

#include <QFileInfo>
#include <QtGlobal>

#include "feature/file_target.h"

namespace vkc {

const QString& remoteField(const QStringList& fields, int number) {
  if (number < 1 || number > fields.size()) throw RemoteCommandFailure(QStringLiteral("field %1 is missing").arg(number));
  return fields[number - 1];
}

void RemoteCommands::add(const QString& name, Handler handler, const QString& failurePrefix) {
  if (commands_.contains(name)) qFatal("Remote command registered twice: %s", qPrintable(name));
  commands_.insert(name, Command{std::move(handler), failurePrefix});
}

const RemoteCommands::Command* RemoteCommands::find(const QString& name) const {
  const auto it = commands_.constFind(name);
  return it == commands_.constEnd() ? nullptr : &it.value();
}

std::optional<QString> RemoteCommands::run(const QStringList& fields) const {
  const Command* command = find(fields.value(0));
  if (!command) return QStringLiteral("Command not supported");
  try {
    return command->handler(fields.mid(1));
  } catch (const std::exception& failure) {
    // A failure ends this command only; the other commands of the request still run.
    return command->failurePrefix + QString::fromUtf8(failure.what());
  }
}

void RemoteCommands::countFileRead(const QString& path) const {
  const QFileInfo file(path);
  const qint64 size = file.isFile() ? file.size() : 0;
  if (fileBytesInLine_ + size > kMaxFileTargetBytes) {
    throw RemoteCommandFailure(QStringLiteral("the files read by one line may hold %1 MiB together; nothing was done")
                                   .arg(kMaxFileTargetBytes / (1024 * 1024)));
  }
  fileBytesInLine_ += size;
}

}  // namespace vkc
