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

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

#include "params/number_text.h"
#include "recorder/recorder_cache.h"

namespace vkc {

class Control;
class Dialogs;

class RecorderLog {
 public:
  static constexpr qint64 kSkipAfterMs = 2000;
  static constexpr qint64 kSyncEveryMs = 1000;

  struct Controls {
    Control& startButton;
    Control& stopButton;
    Control& rowCountLabel;
  };

  RecorderLog(RecorderCache& cache, Dialogs& dialogs, Controls controls, RecorderCache::Clock clock,
              std::function<void(const QString& line)> debug = {});
  ~RecorderLog();

  void DSO_CsvStartLogging();
  void DSO_CsvStopLogging();
  void DSO_CsvWriteValuesDown();
  void DSO_CsvWriteConnectionLost();

  bool logging() const { return DSO_StreamWriter != nullptr; }

 private:
  // Date, milliseconds and the formula column of a row at `msecs`; clears the first-row flag.
  QByteArray rowStart(qint64 msecs);
  // The point at CsvPos is not fully set: true when it has waited long enough behind a later
  // fully set point to be given up.
  bool skipHeldPoint();
  void writeOut(const QByteArray& rows);

  RecorderCache& cache_;
  Dialogs& dialogs_;
  Controls controls_;
  RecorderCache::Clock clock_;
  std::function<void(const QString& line)> debug_;
  NumberText numbers_;
  std::unique_ptr<QFile> DSO_StreamWriter;
  qint64 lastSync_ = 0;
  int heldSlot_ = -1;
  qint64 heldSince_ = 0;
};

}  // namespace vkc
