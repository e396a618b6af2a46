#pragma once
// A text file written in whole lines through its descriptor, so the log knows exactly what
// reached the file: a write the file system takes only in part (a full disk, a file-size
// limit) is cut back to the last line end it took, and a file whose first lines cannot be
// written is not left behind.

#include <QByteArray>
#include <QString>

namespace vkc {

class LineFile {
 public:
  LineFile() = default;
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Creates `path` (emptying a regular file of that name, whatever its size) and writes
  // `firstLines`. False when either fails, or when the path holds no regular file (checked on
  // the opened descriptor); a file it created or emptied is then removed again.
  bool create(const QString& path, const QByteArray& firstLines);
  // Writes `lines` (each ended by a line feed) and returns how many bytes of them are in the
  // file now: whole lines only, a partial last one is cut away. Fewer than all: see error().
  qint64 writeLines(const QByteArray& lines);
  // Asks the system to put what was written on the disk.
  void sync();
  void close();

  bool isOpen() const { return fd_ >= 0; }
  // Why the last create or write failed.
  const QString& error() const { return error_; }

 private:
  // Keeps what was written up to `end` and nothing after it.
  void cutBackTo(qint64 end);
  void fail();

  int fd_ = -1;
  qint64 size_ = 0;  // bytes of whole lines in the file
  QString error_;
};

}  // namespace vkc
