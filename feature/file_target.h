#pragma once
// Files named from outside the window (a remote client's path, a chosen firmware file): only a
// regular file, or a name where nothing is yet, may be read or written. Opening never waits
// (a FIFO whose other end nobody opens would hold the whole cycle), and a file is read only up
// to a bound, so a path like /dev/zero or a huge file cannot grow memory or stall the cycle.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vkc {

// The most a file named from outside may hold to be read: far beyond any configuration or
// firmware file, small enough to read within a cycle.
inline constexpr qint64 kMaxFileTargetBytes = 16 * 1024 * 1024;

// Why `path` may not be read or written, or nothing: a path holding a NUL or another control
// character is refused (the system would cut it at the NUL and use a shorter name); so is
// something that exists and is not a regular file (a directory, FIFO, device or socket), and a
// regular file of more than `maxBytes`. A path where nothing exists yet is fine.
std::optional<QString> refusedFileTarget(const QString& path, qint64 maxBytes = kMaxFileTargetBytes);

// Opens an existing regular file of at most `maxBytes` for reading, without waiting: the
// descriptor, or -1 with the reason in `error`. Type and size are checked on the opened file.
int openRegularFileForReading(const QString& path, qint64 maxBytes, QString* error);

struct FileRead {
  bool missing = false;  // nothing exists at the path
  QByteArray bytes;
  QString error;  // the file could not be read, or was refused; bytes are then empty
};

// The whole content of the file at `path`, read as openRegularFileForReading opens it.
FileRead readRegularFile(const QString& path, qint64 maxBytes = kMaxFileTargetBytes);

}  // namespace vkc
