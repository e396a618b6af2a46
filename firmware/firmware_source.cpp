#include "firmware_source.h"

#include "feature/file_target.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vkc {

bool FirmwareSource::fopen(const QString& path) {
  fclose();
  // Opened without waiting (a FIFO would hold the cycle) and only as a regular file of a bounded
  // size, since the whole file is read in one step to count its lines.
  const int fd = openRegularFileForReading(path, kMaxFileTargetBytes, nullptr);
  if (fd < 0) return false;
  struct stat info {};
  // A lock held elsewhere means someone is writing or downloading the file right now.
  if (::fstat(fd, &info) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  file_ = ::fdopen(fd, "rb");
  if (!file_) {
    ::close(fd);
    return false;
  }
  length_ = static_cast<std::uint64_t>(info.st_size);
  position_ = 0;
  return true;
}

bool FirmwareSource::IsEndOfFile() const { return !file_ || position_ >= length_; }

char FirmwareSource::fgetc() {
  if (IsEndOfFile()) return '\0';
  // The file belongs to the event thread alone: no stream lock per character.
  const int c = getc_unlocked(file_);
  if (c == EOF) {
    // The file got shorter than it was, or the disk failed: what could be read is all there is.
    position_ = length_;
    return '\0';
  }
  ++position_;
  return static_cast<char>(c);
}

void FirmwareSource::fseek(std::uint32_t position) {
  if (!file_) return;
  if (std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0) position_ = position;
}

void FirmwareSource::fclose() {
  if (!file_) return;
  // Closing the descriptor releases the lock.
  std::fclose(file_);
  file_ = nullptr;
  length_ = 0;
  position_ = 0;
}

std::uint32_t FirmwareSource::countLineFeeds() {
  std::uint32_t count = 0;
  while (!IsEndOfFile()) {
    if (fgetc() == '\n') ++count;
  }
  return count;
}

}  // namespace vkc
