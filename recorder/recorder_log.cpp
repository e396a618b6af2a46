#include "recorder/recorder_log.h"

#include <QDateTime>

#include <unistd.h>

#include "controls/control.h"
#include "controls/dialogs.h"
#include "controls/file_dialogs.h"

namespace vkc {
namespace {

constexpr char kHeader[] =
    "DateTime; ms; Time; id; CH1 Object Temp; CH1 Current; CH1 CtrlV; CH2 Object Temp; CH2 Current; CH2 CtrlV;;"
    "Recommended format for Row C: TT.MM.JJ hh:mm:ss.000 or TT.MM.JJ hh:mm:ss,000\r\n";
constexpr char kFormula[] = "=A2+B2/86400000";

int distance(int from, int to) { return (to - from + kDsoCacheSize) % kDsoCacheSize; }

}  // namespace

RecorderLog::RecorderLog(RecorderCache& cache, Dialogs& dialogs, Controls controls, RecorderCache::Clock clock,
                         std::function<void(const QString& line)> debug)
    : cache_(cache), dialogs_(dialogs), controls_(controls), clock_(std::move(clock)), debug_(std::move(debug)) {}

RecorderLog::~RecorderLog() {
  // The window leaves an open log as it is; what was written already reached the system.
  if (DSO_StreamWriter) DSO_StreamWriter->flush();
}

void RecorderLog::DSO_CsvStartLogging() {
  std::optional<FileDialogRequest> request = fileDialogRequest(QStringLiteral("saveFileDialog_CSV"));
  if (!request) return;
  request->fileName = QStringLiteral("Real Time Log");
  const std::optional<QString> path = dialogs_.chooseFile(*request);
  if (!path) return;
  auto file = std::make_unique<QFile>(*path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate) || file->write(kHeader) < 0 || !file->flush()) {
    dialogs_.showMessage({QStringLiteral("File is not writable."), QStringLiteral("VKC Service Software"),
                          MessageButtons::OK, MessageIcon::Error, {}});
    return;
  }
  DSO_StreamWriter = std::move(file);
  lastSync_ = clock_();
  heldSlot_ = -1;
  cache_.CsvFirstRowPending = true;
  cache_.CsvRowCount = 0;
  controls_.startButton.setEnabled(false);
  controls_.stopButton.setEnabled(true);
}

void RecorderLog::DSO_CsvStopLogging() {
  if (DSO_StreamWriter) {
    DSO_StreamWriter->flush();
    ::fsync(DSO_StreamWriter->handle());
    DSO_StreamWriter.reset();
  }
  controls_.startButton.setEnabled(true);
  controls_.stopButton.setEnabled(false);
}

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
  const bool laterFullySet =
      cache_.NrOfPoints() > 0 && distance(pos, cache_.WritePos()) > distance(cache_.NewestEnd(), cache_.WritePos());
  if (!laterFullySet) return false;
  const qint64 now = clock_();
  if (heldSlot_ != pos) {
    heldSlot_ = pos;
    heldSince_ = now;
    return false;
  }
  return now - heldSince_ >= kSkipAfterMs;
}

void RecorderLog::writeOut(const QByteArray& rows) {
  if (rows.isEmpty()) return;
  if (DSO_StreamWriter->write(rows) != rows.size() || !DSO_StreamWriter->flush()) {
    if (debug_) debug_(QStringLiteral("Real time log: %1").arg(DSO_StreamWriter->errorString()));
  }
  const qint64 now = clock_();
  if (now - lastSync_ >= kSyncEveryMs) {
    ::fdatasync(DSO_StreamWriter->handle());
    lastSync_ = now;
  }
}

void RecorderLog::DSO_CsvWriteValuesDown() {
  if (!DSO_StreamWriter) {
    cache_.CsvPos = cache_.WritePos();
    return;
  }
  controls_.rowCountLabel.setText(QString::number(cache_.CsvRowCount));
  QByteArray rows;
  while (cache_.CsvPos != cache_.WritePos()) {
    const sDSO_CachePoint& p = cache_.point(cache_.CsvPos);
    if (!p.fullySet()) {
      if (!skipHeldPoint()) break;
      if (debug_) debug_(QStringLiteral("Real time log: sample %1 skipped, a channel never arrived").arg(p.Id));
      cache_.CsvPos = (cache_.CsvPos + 1) % kDsoCacheSize;
      continue;
    }
    rows += rowStart(p.PointTime);
    rows += QByteArray::number(p.Id);
    for (float v : p.Value) {
      rows += ';';
      rows += numbers_.generalFloat(v).toUtf8();
    }
    rows += "\r\n";
    cache_.CsvPos = (cache_.CsvPos + 1) % kDsoCacheSize;
    ++cache_.CsvRowCount;
  }
  writeOut(rows);
}

void RecorderLog::DSO_CsvWriteConnectionLost() {
  if (!DSO_StreamWriter) return;
  writeOut(rowStart(clock_()) + "Connection Lost!\r\n");
}

}  // namespace vkc
