/*
 * Moves samples from the ring of the recorder cache to the log file by way of a queue in memory.
 * Each recorder step formats the fully set points from CsvPos up to WritePos, queues them, and
 * writeWaiting then passes on as much as the file takes, so a failing file delays rows without
 * stopping the walk through the ring. CsvPos, CsvRowCount and CsvFirstRowPending live in the cache
 * object, the queue and the failure state here. Between logs the step only drags CsvPos along with
 * WritePos, so it has to keep running for a new log to begin with new samples.
 */
#include "recorder/recorder_log.h"

#include <QDateTime>

#include "controls/control.h"
#include "controls/dialogs.h"
#include "controls/file_dialogs.h"

namespace vkc {
namespace {

constexpr char kHeader[] =
    "DateTime; ms; Time; id; CH1 Object Temp; CH1 Current; CH1 CtrlV; CH2 Object Temp; CH2 Current; CH2 CtrlV;;"
    "Recommended format for Row C: TT.MM.JJ hh:mm:ss.000 or TT.MM.JJ hh:mm:ss,000\r\n";
// Row 2 is the first row below the header; 86400000 is the milliseconds in a day, so 500 ms in
// column B add half a second to the date in column A.
constexpr char kFormula[] = "=A2+B2/86400000";
constexpr char kLostRowsNote[] = " rows lost: the log could not be written\r\n";
constexpr qsizetype kChunkBytes = 64 * 1024;

// Steps forward from one slot to another across the wrap: in a ring of 100 slots, from 98 to 3 is
// (3 - 98 + 100) % 100 = 5.
int distance(int from, int to) { return (to - from + kDsoCacheSize) % kDsoCacheSize; }

}  // namespace

RecorderLog::RecorderLog(RecorderCache& cache, Dialogs& dialogs, Controls controls, RecorderCache::Clock clock,
                         std::function<void(const QString& line)> debug)
    : cache_(cache), dialogs_(dialogs), controls_(controls), clock_(std::move(clock)), debug_(std::move(debug)) {}

void RecorderLog::DSO_CsvStartLogging() {
  std::optional<FileDialogRequest> request = fileDialogRequest(QStringLiteral("saveFileDialog_CSV"));
  if (!request) return;
  request->fileName = QStringLiteral("Real Time Log");
  const std::optional<QString> path = dialogs_.chooseFile(*request);
  if (!path) return;
  // A value here is the reason for failure; an empty result means the log runs.
  if (startLogging(*path)) {
    dialogs_.showMessage({QStringLiteral("File is not writable."), QStringLiteral("VKC Service Software"),
                          MessageButtons::OK, MessageIcon::Error, {}});
  }
}

std::optional<QString> RecorderLog::startLogging(const QString& path) {
  if (!DSO_StreamWriter.create(path, kHeader)) {
    if (debug_) debug_(QStringLiteral("Real time log: %1").arg(DSO_StreamWriter.error()));
    return DSO_StreamWriter.error();
  }
  // Clears what an earlier log left behind. The sync clock starts now, so the first sync comes
  // kSyncEveryMs later, and -1 matches no slot, so a held point starts its wait afresh.
  waiting_.clear();
  lostRows_ = 0;
  failing_ = false;
  toldInABox_ = false;
  lastSync_ = clock_();
  heldSlot_ = -1;
  cache_.CsvFirstRowPending = true;
  cache_.CsvRowCount = 0;
  controls_.startButton.setEnabled(false);
  controls_.stopButton.setEnabled(true);
  return std::nullopt;
}

void RecorderLog::DSO_CsvStopLogging() {
  if (DSO_StreamWriter.isOpen()) {
    // One last try for the rows still queued; the box counts what remains after it, both the
    // waiting rows and the dropped ones not yet noted in the file.
    writeWaiting();
    if (!waiting_.empty() || lostRows_ > 0) {
      const qint64 unwritten = static_cast<qint64>(waiting_.size()) + lostRows_;
      dialogs_.showMessage({QStringLiteral("The real time log was stopped with %1 rows that could not be written (%2).")
                                .arg(unwritten)
                                .arg(DSO_StreamWriter.error()),
                            QStringLiteral("VKC Service Software"), MessageButtons::OK, MessageIcon::Warning, {}});
    }
    waiting_.clear();
    lostRows_ = 0;
    if (failing_) writingRecovered();
    DSO_StreamWriter.close();
  }
  controls_.startButton.setEnabled(true);
  controls_.stopButton.setEnabled(false);
}

// The semicolon inside the time format splits seconds and milliseconds into two columns. Only the
// first row of a log gets the formula; later rows keep that column empty so the ids stay aligned.
QByteArray RecorderLog::rowStart(qint64 msecs) {
  QByteArray row = QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss;zzz")).toLatin1();
  row += ';';
  if (cache_.CsvFirstRowPending) row += kFormula;
  row += ';';
  cache_.CsvFirstRowPending = false;
  return row;
}

bool RecorderLog::skipHeldPoint() {
  const int pos = cache_.CsvPos;
  // Both distances run to WritePos, so the larger one belongs to the older slot: with WritePos 20,
  // NewestEnd 18 and pos 15, 5 > 2 shows that a later point is complete.
  const bool laterFullySet =
      cache_.NrOfPoints() > 0 && distance(pos, cache_.WritePos()) > distance(cache_.NewestEnd(), cache_.WritePos());
  if (!laterFullySet) return false;
  const qint64 now = clock_();
  // The first sight of a held slot only starts its clock. Held since 10000 ms, it is given up from
  // 12000 ms on; an incomplete slot after it begins a wait of its own.
  if (heldSlot_ != pos) {
    heldSlot_ = pos;
    heldSince_ = now;
    return false;
  }
  return now - heldSince_ >= kSkipAfterMs;
}

void RecorderLog::queue(QByteArray line, bool sample) {
  waiting_.push_back({std::move(line), sample});
  if (waiting_.size() > kMaxWaitingRows) {
    waiting_.pop_front();
    ++lostRows_;
  }
}

void RecorderLog::writeWaiting() {
  if (lostRows_ > 0) {
    // Where the dropped rows were, before the oldest row kept: how many are missing.
    const QByteArray note = rowStart(clock_()) + QByteArray::number(lostRows_) + kLostRowsNote;
    // The count is cleared only once the whole note is in the file, so a failed note is tried
    // again, with the number grown by then.
    if (DSO_StreamWriter.writeLines(note) != note.size()) return writingFailed();
    lostRows_ = 0;
  }
  while (!waiting_.empty()) {
    // In chunks, so that a file that takes nothing costs little however many rows wait.
    QByteArray chunk;
    for (std::size_t i = 0; i < waiting_.size() && chunk.size() < kChunkBytes; ++i) chunk += waiting_[i].line;
    const qint64 written = DSO_StreamWriter.writeLines(chunk);
    // Relies on the written total ending at a line boundary: with three lines of 60 bytes and 120
    // written, two are removed and the third stays first in the queue.
    for (qint64 left = written; left > 0; waiting_.pop_front()) {
      left -= waiting_.front().line.size();
      if (waiting_.front().sample) ++cache_.CsvRowCount;
    }
    if (written < chunk.size()) return writingFailed();
  }
  if (failing_) writingRecovered();
}

void RecorderLog::writingFailed() {
  const qint64 waiting = static_cast<qint64>(waiting_.size()) + lostRows_;
  // The status text is saved on the first failure only; a later save would keep this log's own
  // warning as the text to restore.
  if (!failing_) {
    failing_ = true;
    statusBefore_ = controls_.statusLine.text();
    if (debug_) debug_(QStringLiteral("Real time log: %1").arg(DSO_StreamWriter.error()));
  }
  controls_.statusLine.setText(QStringLiteral("Real Time Log cannot be written (%1): %2 rows wait in memory")
                                   .arg(DSO_StreamWriter.error())
                                   .arg(waiting));
  if (toldInABox_) return;
  toldInABox_ = true;
  dialogs_.showMessage({QStringLiteral("The real time log cannot be written (%1).\nThe rows wait in memory, for %2 "
                                       "minutes at 90 samples a second, and are written as soon as the file takes them "
                                       "again.\nThe status line shows how many wait.")
                            .arg(DSO_StreamWriter.error())
                            .arg(kMaxWaitingRows / (90 * 60)),
                        QStringLiteral("VKC Service Software"), MessageButtons::OK, MessageIcon::Warning, {}});
}

void RecorderLog::writingRecovered() {
  failing_ = false;
  controls_.statusLine.setText(statusBefore_);
  if (debug_) debug_(QStringLiteral("Real time log: writing again"));
}

void RecorderLog::DSO_CsvWriteValuesDown() {
  if (!logging()) {
    cache_.CsvPos = cache_.WritePos();
    return;
  }
  // Shows the count as earlier steps left it, since this step's rows are written further down.
  controls_.rowCountLabel.setText(QString::number(cache_.CsvRowCount));
  while (cache_.CsvPos != cache_.WritePos()) {
    const sDSO_CachePoint& p = cache_.point(cache_.CsvPos);
    if (!p.fullySet()) {
      // Stopping here keeps the rows in slot order; CsvPos stays put and the next step looks at
      // the same point again.
      if (!skipHeldPoint()) break;
      if (debug_) debug_(QStringLiteral("Real time log: sample %1 skipped, a channel never arrived").arg(p.Id));
      cache_.CsvPos = (cache_.CsvPos + 1) % kDsoCacheSize;
      continue;
    }
    QByteArray row = rowStart(p.PointTime);
    row += QByteArray::number(p.Id);
    for (float v : p.Value) {
      row += ';';
      row += numbers_.generalFloat(v).toUtf8();
    }
    row += "\r\n";
    queue(std::move(row), true);
    cache_.CsvPos = (cache_.CsvPos + 1) % kDsoCacheSize;
  }
  writeAndSync();
}

void RecorderLog::DSO_CsvWriteConnectionLost() {
  if (!logging()) return;
  queue(rowStart(clock_()) + "Connection Lost!\r\n", false);
  writeAndSync();
}

void RecorderLog::writeAndSync() {
  writeWaiting();
  // While the file takes nothing there is nothing new to put on the disk; the rows written
  // before it stopped go there with the next sync after it recovers.
  const qint64 now = clock_();
  if (!failing_ && now - lastSync_ >= kSyncEveryMs) {
    DSO_StreamWriter.sync();
    lastSync_ = now;
  }
}

}  // namespace vkc
