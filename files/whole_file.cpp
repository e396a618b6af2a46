#include "files/whole_file.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include "feature/file_target.h"

namespace vkc {

std::optional<QString> writeWholeFile(const QString& path, const QByteArray& content) {
  // The new file is renamed over what is there: only ever over a regular file. (One swapped in
  // after this check is replaced by the new file, never opened or written.)
  if (std::optional<QString> refused = refusedReplaceTarget(path)) return refused;
  QSaveFile file(path);
  // Unbuffered: the content goes to the file in one write here, so a full disk is met by that
  // write. A write that stops part way is no error to Qt ("Unknown error"); the system's reason
  // ("No space left on device") is taken from the call that stopped it.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
  errno = 0;
  const qint64 written = file.write(content);
  const int stoppedBy = errno;
  if (written != content.size() || file.size() != content.size()) {
    QString error = file.error() != QFileDevice::NoError && written < 0 ? file.errorString() : QString();
    if (error.isEmpty() && stoppedBy != 0) error = QString::fromLocal8Bit(std::strerror(stoppedBy));
    if (error.isEmpty()) error = QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(content.size());
    file.cancelWriting();
    return error;
  }
  // The temporary file is synced and renamed here; on failure it is removed.
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace vkc
