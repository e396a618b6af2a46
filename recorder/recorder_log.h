#pragma once
// The real-time data logger: every sample the recorder cache receives becomes one row of a
// semicolon-separated file (PC time to the millisecond, sample id, six channel values), in
// slot order, each once; a cycle with the connection down adds a "Connection Lost!" row.
//
// Rows reach the operating system at the end of every recorder step that wrote any and the
// disk at least once a second, so a crash or a power cut loses at most the last second.
// A point that never becomes fully set (a channel value the recorder never delivers) would
// hold back every later row: once a later point is fully set, it is skipped after
// kSkipAfterMs of waiting.
//
// A file that stops taking rows (a full disk) loses none at first: the rows wait in memory,
// oldest first, and go out in order as soon as the file takes them again. The wait holds
// kMaxWaitingRows (more than ten minutes at 90 samples a second); beyond that the oldest
// go, and their number is written into the log as a row of its own once writing works
// again. The user is told once per log in a box and, while it lasts, on the status line. The
// row counter counts only rows that are in the file.

#include <QByteArray>
#include <QString>

#include <deque>
#include <optional>
#include <functional>

#include "params/number_text.h"
#include "recorder/line_file.h"
#include "recorder/recorder_cache.h"

namespace vkc {

class Control;
class Dialogs;

class RecorderLog {
 public:
  static constexpr qint64 kSkipAfterMs = 2000;
  static constexpr qint64 kSyncEveryMs = 1000;
  static constexpr std::size_t kMaxWaitingRows = 60000;

  struct Controls {
    Control& startButton;
    Control& stopButton;
    Control& rowCountLabel;
    Control& statusLine;
  };

  RecorderLog(RecorderCache& cache, Dialogs& dialogs, Controls controls, RecorderCache::Clock clock,
              std::function<void(const QString& line)> debug = {});

  // "Start Logging": the save dialog, then the file.
  void DSO_CsvStartLogging();
  // Starts logging into `path` as "Start Logging" does after its dialog, without the message
  // box: why the file could not be created, otherwise nothing.
  std::optional<QString> startLogging(const QString& path);
  void DSO_CsvStopLogging();
  void DSO_CsvWriteValuesDown();
  void DSO_CsvWriteConnectionLost();

  bool logging() const { return DSO_StreamWriter.isOpen(); }
  // Rows that wait for the file to take them.
  std::size_t waitingRows() const { return waiting_.size(); }

 private:
  struct WaitingRow {
    QByteArray line;
    bool sample;  // a data row, counted; not a connection-loss row
  };

  // Date, milliseconds and the formula column of a row at `msecs`; clears the first-row flag.
  QByteArray rowStart(qint64 msecs);
  // The point at CsvPos is not fully set: true when it has waited long enough behind a later
  // fully set point to be given up.
  bool skipHeldPoint();
  void queue(QByteArray line, bool sample);
  // Writes the waiting rows, oldest first, as far as the file takes them.
  void writeWaiting();
  void writeAndSync();
  void writingFailed();
  void writingRecovered();

  RecorderCache& cache_;
  Dialogs& dialogs_;
  Controls controls_;
  RecorderCache::Clock clock_;
  std::function<void(const QString& line)> debug_;
  NumberText numbers_;
  LineFile DSO_StreamWriter;
  std::deque<WaitingRow> waiting_;
  qint64 lostRows_ = 0;       // dropped from the wait, not yet reported in the log
  bool failing_ = false;      // the last write did not take every row
  bool toldInABox_ = false;   // this log's failure was shown in a box
  QString statusBefore_;      // the status line before the log took it over
  qint64 lastSync_ = 0;
  int heldSlot_ = -1;
  qint64 heldSince_ = 0;
};

}  // namespace vkc
