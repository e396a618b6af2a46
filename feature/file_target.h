#pragma once
// Files at a path a person or a client named (a remote client's path, a chosen file, a log or
// trace folder): only a regular file, or a name where nothing is yet, may be read or written.
// Every such file is opened first, without waiting (a FIFO whose other end nobody opens would
// hold the whole cycle) and without becoming the program's terminal, and then checked on the
// opened descriptor: a check of the path before the open would let a FIFO or a device be
// renamed over it in between. A file is read only up to a bound, so a path like /dev/zero or a
// huge file cannot grow memory or stall the cycle.

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>

namespace vkc {

// The most a file named from outside may hold to be read: far beyond any configuration or
// firmware file, small enough to read within a cycle.
inline constexpr qint64 kMaxFileTargetBytes = 16 * 1024 * 1024;

// No bound on the size: a file that is only written (emptied first) may be of any size.
inline constexpr qint64 kAnyFileSize = std::numeric_limits<qint64>::max();

// Why `path` may not be read or written, or nothing: a path holding a NUL or another control
// character is refused (the system would cut it at the NUL and use a shorter name); so is
// something that exists and is not a regular file (a directory, FIFO, device or socket), and a
// regular file of more than `maxBytes`. A path where nothing exists yet is fine. This is an early
// answer for a command's reply; the open that follows checks its descriptor again.
std::optional<QString> refusedFileTarget(const QString& path, qint64 maxBytes = kMaxFileTargetBytes);

// Opens an existing regular file of at most `maxBytes` for reading, without waiting: the
// descriptor, or -1 with the reason in `error`. Type and size are checked on the opened file.
int openRegularFileForReading(const QString& path, qint64 maxBytes, QString* error);

// How a file is opened for writing: emptied (a new log, a new trace file) or added to.
enum class WriteOpen { Truncate, Append };

// Opens `path` for writing, without waiting: creates it when nothing is there, otherwise the
// opened descriptor must be a regular file, and only then is it emptied (for Truncate). The
// descriptor (close-on-exec; appending for Append), or -1 with the reason in `error`, which
// names what the path really holds ("the path names a FIFO, not a regular file").
int openRegularFileForWriting(const QString& path, WriteOpen mode, QString* error);

// Why a file written whole beside `path` (a temporary file renamed over it) may not replace
// what is at `path`: anything but a regular file, judged on a descriptor opened without waiting
// or opening any device. Nothing when the path is free or holds a regular file.
std::optional<QString> refusedReplaceTarget(const QString& path);

struct FileRead {
  bool missing = false;  // nothing exists at the path
  QByteArray bytes;
  QString error;  // the file could not be read, or was refused; bytes are then empty
};

// The whole content of the file at `path`, read as openRegularFileForReading opens it.
FileRead readRegularFile(const QString& path, qint64 maxBytes = kMaxFileTargetBytes);

}  // namespace vkc
