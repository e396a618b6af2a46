#pragma once
// The protocol trace for support: while it is on, every frame sent to the controller and every
// line received from it goes into a text file that a user can send along with a problem report.
// The files rotate by size, so a trace left on for days keeps a fixed bound on the disk.
//
// Every file starts with a header line ("#" ...) that names the wall-clock time the trace was
// switched on. A record is one line:
//   <seconds since the trace was switched on, 6 decimals> <USB|Ethernet> <TX|RX> <frame>
// The time comes from a monotonic clock, so it never jumps with the system clock. The frame is
// written without its closing carriage return; any byte that is not printable ASCII, and the
// backslash itself, appears as \xNN, so one record is always one line.
//
// A file that cannot be opened or written switches the trace off with one line for the debug
// output; the tool goes on without it.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "feature/file_target.h"

namespace vkc {

enum class TraceLink { Usb, Ethernet };
enum class TraceDirection { Sent, Received };

class ProtocolTrace {
 public:
  static constexpr qint64 kDefaultMaxFileBytes = 4 * 1024 * 1024;
  static constexpr int kDefaultFileCount = 3;

  // `failed` gets the one line that says why the trace switched itself off.
  ProtocolTrace(QString folder, std::function<void(const QString& why)> failed,
                qint64 maxFileBytes = kDefaultMaxFileBytes, int fileCount = kDefaultFileCount);

  // The per-user data folder of the application (the application's name must be set).
  static QString defaultFolder();

  // Opens the newest file for appending, so the trace of an earlier run is kept, and writes the
  // header. True when the trace is on (also when it already was).
  bool start();
  void stop();
  bool isOn() const { return file_.isOpen(); }

  // The newest file (index 0) and the older ones (1 up to fileCount - 1).
  QString filePath(int index = 0) const;

  // Writes one record; nothing while the trace is off. A closing carriage return is dropped.
  void record(TraceLink link, TraceDirection direction, const char* bytes, std::size_t length);

  // One record line as it goes into the file, ended by a line feed.
  static QByteArray formatRecord(qint64 elapsedNs, TraceLink link, TraceDirection direction, const char* bytes,
                                 std::size_t length);

 private:
  // Moves every file one index up, dropping the oldest, and opens a new newest file.
  bool rotate();
  // Opens the newest file (filePath(0)) as `file_`; false, with the trace off, when it fails.
  bool openFirstFile(WriteOpen mode);
  bool write(const QByteArray& bytes);
  void fail(const QString& why);

  QString folder_;
  std::function<void(const QString&)> failed_;
  qint64 maxFileBytes_;
  int fileCount_;
  QFile file_;
  QElapsedTimer clock_;
  QByteArray header_;
};

}  // namespace vkc
