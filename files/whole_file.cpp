#include "files/whole_file.h"

#include <QSaveFile>

#include "feature/file_target.h"

namespace vkc {

std::optional<QString> writeWholeFile(const QString& path, const QByteArray& content) {
  // The new file is renamed over what is there: only ever over a regular file. (One swapped in
  // after this check is replaced by the new file, never opened or written.)
  if (std::optional<QString> refused = refusedReplaceTarget(path)) return refused;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // Flushed here and checked: a short write while commit() flushes the last buffered bytes
  // (a full disk) would otherwise go unnoticed and a cut file replace the old one.
  if (file.write(content) != content.size() || !file.flush() || file.size() != content.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  // The temporary file is synced and renamed here; on failure it is removed.
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace vkc
