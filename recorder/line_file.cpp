#include "recorder/line_file.h"

#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "feature/file_target.h"

namespace vkc {

LineFile::~LineFile() { close(); }

bool LineFile::create(const QString& path, const QByteArray& firstLines) {
  close();
  // Opened without waiting and checked to be a regular file on its descriptor, then emptied:
  // an old log of any size is replaced, a FIFO or device renamed over the path is refused.
  fd_ = openRegularFileForWriting(path, WriteOpen::Truncate, &error_);
  if (fd_ < 0) return false;
  size_ = 0;
  if (writeLines(firstLines) == firstLines.size()) return true;
  ::close(fd_);
  fd_ = -1;
  // Only a file of our own making goes, and only a regular file is ever opened.
  ::unlink(QFile::encodeName(path).constData());
  return false;
}

qint64 LineFile::writeLines(const QByteArray& lines) {
  if (fd_ < 0) return 0;
  qint64 written = 0;
  while (written < lines.size()) {
    const ssize_t n = ::write(fd_, lines.constData() + written, static_cast<std::size_t>(lines.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      fail();
      break;
    }
    written += n;
  }
  if (written == lines.size()) {
    size_ += written;
    return written;
  }
  // (A search from -1 would start at the end: nothing written has no line end in it.)
  const qint64 whole = written == 0 ? 0 : lines.lastIndexOf('\n', written - 1) + 1;
  if (whole != written) cutBackTo(size_ + whole);
  size_ += whole;
  return whole;
}

void LineFile::cutBackTo(qint64 end) {
  const int saved = errno;
  // Shrinking needs no space; should it fail all the same, the next write still starts at
  // the line end and overwrites the partial line.
  if (::ftruncate(fd_, end) != 0) error_ += QStringLiteral(" (the partial line could not be cut away)");
  ::lseek(fd_, end, SEEK_SET);
  errno = saved;
}

void LineFile::sync() {
  if (fd_ >= 0) ::fdatasync(fd_);
}

void LineFile::close() {
  if (fd_ < 0) return;
  ::fsync(fd_);
  ::close(fd_);
  fd_ = -1;
}

void LineFile::fail() { error_ = QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace vkc
