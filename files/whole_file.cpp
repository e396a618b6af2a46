#include "files/whole_file.h"

#include <QSaveFile>

namespace vkc {

std::optional<QString> writeWholeFile(const QString& path, const QByteArray& content) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(content) != content.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  // The temporary file is flushed, synced and renamed here; on failure it is removed.
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace vkc
