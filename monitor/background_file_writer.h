#pragma once
// Writes a long file's pieces on a thread of its own, so the one who makes them goes on making
// the next meanwhile: copying a piece into the file system and handing it to the disk costs
// about a fifth of a history export, and the window's thread need not wait for it. The thread
// touches nothing but the file (a QSaveFile: written, synced and renamed over its target at
// the end, or left to its owner to cancel).

#include <QSaveFile>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vkc {

class BackgroundFileWriter {
 public:
  // Pieces are written as they come; at most `kQueued` wait at a time (a slow disk then sets
  // the pace of the one who makes them).
  static constexpr std::size_t kQueued = 2;

  // `file` is open for writing and is used by nothing else until `commit`'s result is there or
  // this writer is gone.
  explicit BackgroundFileWriter(QSaveFile& file);
  // Stops after the piece being written; the rest is dropped (the owner cancels the file).
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // Queues the first `used` bytes of `piece` and gives back an empty buffer for the next one
  // (a written piece's, so no memory is allocated once the first pieces are written), after
  // waiting while `kQueued` pieces wait.
  std::vector<char> write(std::vector<char> piece, std::size_t used);
  // Once every piece is written: whether all were, the file's size checked, and the file synced
  // and renamed over its target. False when anything failed; the file is then cancelled.
  std::future<bool> commit();
  // A piece could not be written (a full disk); later pieces are dropped.
  bool failed() const;

 private:
  struct Piece {
    std::vector<char> bytes;
    std::size_t used = 0;
  };

  void run();
  bool writePiece(const Piece& piece);
  void startWriteBack();
  bool finishFile();

  QSaveFile& file_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> queued_;
  std::vector<std::vector<char>> spare_;
  bool committing_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::promise<bool> committed_;
  // Only the thread's own.
  qint64 bytesWritten_ = 0;
  qint64 syncedBytes_ = 0;  // sent to the disk
  qint64 waitedBytes_ = 0;  // known to be on the disk
  std::thread thread_;      // last: started once everything else is there
};

}  // namespace vkc
