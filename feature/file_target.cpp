/*
 * Guards file access by path with three checks in a fixed order: control characters in the name,
 * then the file type, then the size. One entry point only inspects a path, another applies the
 * checks to a descriptor it has opened, and the third builds on that one to read the whole
 * content. Each check returns a reason to refuse, or nothing when it passes.
 */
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

int openRegularFileForReading(const QString& path, qint64 maxBytes, QString* error) {
  auto fail = [error](const QString& reason) {
    if (error) *error = reason;
    return -1;
  };
  if (auto refused = controlCharacterIn(path)) return fail(*refused);
  // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if none comes.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(systemError());
  struct stat info {};
  std::optional<QString> refused;
  if (::fstat(fd, &info) != 0) refused = systemError();
  // Each check runs only while no reason is set. After a failed fstat the zeroed mode would
  // otherwise be reported as a wrong file type and hide the system's message.
  if (!refused) refused = notARegularFile(info.st_mode);
  if (!refused) refused = tooLarge(static_cast<qint64>(info.st_size), maxBytes);
  if (refused) {
    ::close(fd);
    return fail(*refused);
  }
  return fd;
}

FileRead readRegularFile(const QString& path, qint64 maxBytes) {
  FileRead result;
  // A name with a control character skips this test, so the open below reports the refusal instead
  // of the file counting as missing.
  if (!controlCharacterIn(path) && !QFile::exists(path)) {
    result.missing = true;
    return result;
  }
  const int fd = openRegularFileForReading(path, maxBytes, &result.error);
  if (fd < 0) return result;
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
    // Tested after each block, so the buffer passes the bound by at most 65536 bytes before
    // reading stops. A file of exactly the bound is accepted.
    if (bytes.size() > maxBytes) {
      result.error = *tooLarge(bytes.size(), maxBytes);
      break;
    }
  }
  ::close(fd);
  // Content read before a failure is dropped, so a caller never receives part of a file.
  if (result.error.isEmpty()) result.bytes = std::move(bytes);
  return result;
}

}  // namespace vkc
