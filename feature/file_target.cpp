#include "feature/file_target.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vkc {
namespace {

std::optional<QString> controlCharacterIn(const QString& path) {
  for (const QChar c : path) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      return QStringLiteral("the path holds a control character (code %1)").arg(c.unicode());
    }
  }
  return std::nullopt;
}

std::optional<QString> notARegularFile(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  const char* kind = S_ISDIR(mode)                     ? "a directory"
                     : S_ISFIFO(mode)                  ? "a FIFO"
                     : S_ISCHR(mode) || S_ISBLK(mode)  ? "a device"
                     : S_ISSOCK(mode)                  ? "a socket"
                                                       : "something else";
  return QStringLiteral("the path names %1, not a regular file").arg(QLatin1String(kind));
}

std::optional<QString> tooLarge(qint64 size, qint64 maxBytes) {
  if (size <= maxBytes) return std::nullopt;
  constexpr qint64 kMiB = 1024 * 1024;
  // Whole mebibytes are printed as such: 16777216 becomes "16 MiB", while 1000 becomes "1000
  // bytes".
  const QString bound = maxBytes % kMiB == 0 ? QStringLiteral("%1 MiB").arg(maxBytes / kMiB)
                                             : QStringLiteral("%1 bytes").arg(maxBytes);
  return QStringLiteral("the file holds %1 bytes, more than the %2 allowed").arg(size).arg(bound);
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

std::optional<QString> refusedFileTarget(const QString& path, qint64 maxBytes) {
  if (auto refused = controlCharacterIn(path)) return refused;
  struct stat info {};
  // A name where nothing is yet is a new file; other failures (no permission) are left to the
  // command's own open, which reports them.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  if (auto refused = notARegularFile(info.st_mode)) return refused;
  return tooLarge(static_cast<qint64>(info.st_size), maxBytes);
}

namespace {

// What an open that failed with `error` says the path held, when it says it was no regular file:
// a FIFO without a reader or a device without its hardware (ENXIO), a directory (EISDIR), a
// socket (EOPNOTSUPP).
const char* kindOpenFailedOn(int error) {
  switch (error) {
    case ENXIO: return "a FIFO or a device";
    case EISDIR: return "a directory";
    case EOPNOTSUPP: return "a socket";
    default: return nullptr;
  }
}

// Why the open of `name` failed with `error`. When the failure says the path was no regular
// file, a look at the path names what it holds; when something else has been renamed over it
// since, the failure itself still says what the open met.
QString openFailure(const QByteArray& name, int error) {
  const char* kind = kindOpenFailedOn(error);
  if (!kind) return QString::fromLocal8Bit(std::strerror(error));
  struct stat info {};
  if (::stat(name.constData(), &info) == 0) {
    if (std::optional<QString> now = notARegularFile(info.st_mode)) return *now;
  }
  return QStringLiteral("the path named %1 when it was opened, not a regular file").arg(QLatin1String(kind));
}

// Checks what `fd` was opened on; closes it and fails when it is no regular file or too large.
int checkedRegularFile(int fd, qint64 maxBytes, QString* error) {
  struct stat info {};
  std::optional<QString> refused;
  if (::fstat(fd, &info) != 0) refused = systemError();
  if (!refused) refused = notARegularFile(info.st_mode);
  if (!refused) refused = tooLarge(static_cast<qint64>(info.st_size), maxBytes);
  if (!refused) return fd;
  ::close(fd);
  if (error) *error = *refused;
  return -1;
}

// Opened as every outside path is: never waiting, never our terminal, closed on exec.
constexpr int kOutsideOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// As openRegularFileForReading; `missing` says whether nothing is at the path at all.
int openForReading(const QString& path, qint64 maxBytes, QString* error, bool* missing) {
  auto fail = [error](const QString& reason) {
    if (error) *error = reason;
    return -1;
  };
  if (auto refused = controlCharacterIn(path)) return fail(*refused);
  const QByteArray name = QFile::encodeName(path);
  // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if none comes.
  const int fd = ::open(name.constData(), O_RDONLY | kOutsideOpenFlags);
  if (fd < 0) {
    const int saved = errno;
    if (missing) *missing = saved == ENOENT;
    return fail(openFailure(name, saved));
  }
  return checkedRegularFile(fd, maxBytes, error);
}

}  // namespace

int openRegularFileForReading(const QString& path, qint64 maxBytes, QString* error) {
  return openForReading(path, maxBytes, error, nullptr);
}

int openRegularFileForWriting(const QString& path, WriteOpen mode, QString* error) {
  auto fail = [error](const QString& reason) {
    if (error) *error = reason;
    return -1;
  };
  if (auto refused = controlCharacterIn(path)) return fail(*refused);
  const QByteArray name = QFile::encodeName(path);
  // No O_TRUNC: what is there is emptied only once it is known to be a regular file.
  const int flags = O_WRONLY | O_CREAT | kOutsideOpenFlags | (mode == WriteOpen::Append ? O_APPEND : 0);
  const int fd = ::open(name.constData(), flags, 0666);
  if (fd < 0) return fail(openFailure(name, errno));
  if (checkedRegularFile(fd, kAnyFileSize, error) < 0) return -1;
  if (mode == WriteOpen::Truncate && ::ftruncate(fd, 0) != 0) {
    const QString reason = systemError();
    ::close(fd);
    return fail(reason);
  }
  return fd;
}

std::optional<QString> refusedReplaceTarget(const QString& path) {
  if (auto refused = controlCharacterIn(path)) return refused;
  // O_PATH opens no file and no device: it only names the inode, which fstat then describes.
  const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | kOutsideOpenFlags);
  // Nothing there is a new file; other failures are left to the write, which reports them.
  if (fd < 0) return std::nullopt;
  QString error;
  if (checkedRegularFile(fd, kAnyFileSize, &error) < 0) return error;
  ::close(fd);
  return std::nullopt;
}

FileRead readRegularFile(const QString& path, qint64 maxBytes) {
  FileRead result;
  const int fd = openForReading(path, maxBytes, &result.error, &result.missing);
  if (fd < 0) {
    // Nothing at the path is no error of reading: the caller decides what a missing file means.
    if (result.missing) result.error.clear();
    return result;
  }
  // The file may grow while it is read: never more than the bound is taken.
  QByteArray bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = systemError();
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
    if (bytes.size() > maxBytes) {
      result.error = *tooLarge(bytes.size(), maxBytes);
      break;
    }
  }
  ::close(fd);
  if (result.error.isEmpty()) result.bytes = std::move(bytes);
  return result;
}

}  // namespace vkc
