#include "monitor/background_file_writer.h"

#include <fcntl.h>

#include <utility>

namespace vkc {
namespace {

// A piece written this far behind the newest is waited for to be on the disk.
constexpr qint64 kWaitBehindBytes = qint64{4} << 20;

}  // namespace

BackgroundFileWriter::BackgroundFileWriter(QSaveFile& file) : file_(file), thread_([this] { run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::vector<char> BackgroundFileWriter::write(std::vector<char> piece, std::size_t used) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queued_.size() < kQueued || failed_; });
  if (failed_) return piece;
  queued_.push_back({std::move(piece), used});
  std::vector<char> next;
  if (!spare_.empty()) {
    next = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
  return next;
}

std::future<bool> BackgroundFileWriter::commit() {
  std::future<bool> result = committed_.get_future();
  {
    const std::lock_guard lock(mutex_);
    committing_ = true;
  }
  changed_.notify_all();
  return result;
}

bool BackgroundFileWriter::failed() const {
  const std::lock_guard lock(mutex_);
  return failed_;
}

void BackgroundFileWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || committing_ || !queued_.empty(); });
    if (stopping_) return;
    if (queued_.empty()) {
      // Committing, and every piece is written.
      const bool written = !failed_;
      lock.unlock();
      const bool committed = written && finishFile();
      if (!written) file_.cancelWriting();
      // Last: once the result is there, the owner may go on with the file.
      committed_.set_value(committed);
      return;
    }
    Piece piece = std::move(queued_.front());
    queued_.pop_front();
    const bool drop = failed_;
    lock.unlock();
    const bool written = drop || writePiece(piece);
    lock.lock();
    if (!written) failed_ = true;
    spare_.push_back(std::move(piece.bytes));
    changed_.notify_all();
  }
}

bool BackgroundFileWriter::writePiece(const Piece& piece) {
  const auto size = static_cast<qint64>(piece.used);
  if (file_.write(piece.bytes.data(), size) != size || !file_.flush()) return false;
  bytesWritten_ += size;
  startWriteBack();
  return true;
}

void BackgroundFileWriter::startWriteBack() {
  // The rename at the end waits until every byte is on the disk. Left to then, hundreds of
  // megabytes would hold the export up at its end: so each piece is sent to the disk as it is
  // written, and a piece written a while ago is waited for, which takes no time by then.
  const int fd = file_.handle();
  if (fd < 0) return;
  ::sync_file_range(fd, syncedBytes_, bytesWritten_ - syncedBytes_, SYNC_FILE_RANGE_WRITE);
  if (bytesWritten_ - waitedBytes_ > 2 * kWaitBehindBytes) {
    const qint64 upTo = bytesWritten_ - kWaitBehindBytes;
    ::sync_file_range(fd, waitedBytes_, upTo - waitedBytes_,
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    waitedBytes_ = upTo;
  }
  syncedBytes_ = bytesWritten_;
}

bool BackgroundFileWriter::finishFile() {
  // Checked before the rename: a short write while commit() flushes the last buffered bytes (a
  // full disk) would otherwise go unnoticed and a cut file replace the old one.
  if (!file_.flush() || file_.size() != bytesWritten_) {
    file_.cancelWriting();
    return false;
  }
  return file_.commit();
}

}  // namespace vkc
