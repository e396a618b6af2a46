#include "monitor/history_csv.h"

#include <limits>

#include "feature/file_target.h"

namespace vkc {
namespace {

// Written in pieces of about this size, so a long history is never held twice in memory.
constexpr qsizetype kChunkBytes = 1 << 20;

}  // namespace

HistoryCsvExport::HistoryCsvExport(HistoryTable& table, const QString& path, bool exportAll)
    : reader_(table), file_(std::make_unique<QSaveFile>(path)) {
  // Written beside and renamed over what is there: only ever over a regular file.
  if (refusedReplaceTarget(path) || !file_->open(QIODevice::WriteOnly)) {
    ok_ = false;
    return;
  }
  const QStringList& columns = table.columns();
  lastColumn_ = static_cast<int>(columns.size()) - 1;
  for (int column = 0; column <= lastColumn_; ++column) {
    if (exportAll || !columns[column].startsWith(QLatin1Char('_'))) exported_.push_back(column);
  }
  buffer_.reserve(kChunkBytes + (1 << 16));
  for (int column : exported_) field(columns[column].toUtf8(), column);
  endLine();
}

HistoryCsvExport::~HistoryCsvExport() {
  // Not finished (the window closed half way): the temporary file goes, the old file stays.
  if (file_->isOpen()) file_->cancelWriting();
}

bool HistoryCsvExport::writeRows(std::size_t maxRows) {
  for (std::size_t i = 0; ok_ && i < maxRows && !reader_.atEnd(); ++i) {
    const std::vector<QByteArray>& cells = reader_.nextRow();
    for (int column : exported_) field(cells[static_cast<std::size_t>(column)], column);
    endLine();
  }
  return !ok_ || reader_.atEnd();
}

bool HistoryCsvExport::finish() {
  writeRows(std::numeric_limits<std::size_t>::max());
  flush();
  // Flushed here and checked: a short write while commit() flushes the last buffered bytes (a
  // full disk) would otherwise go unnoticed and a cut file replace the old one.
  if (ok_ && (!file_->flush() || file_->size() != bytesWritten_)) ok_ = false;
  if (!ok_) {
    if (file_->isOpen()) file_->cancelWriting();
    return false;
  }
  return file_->commit();
}

int HistoryCsvExport::percentDone() const {
  if (reader_.rowCount() == 0) return 100;
  return static_cast<int>(reader_.rowsRead() * 100 / reader_.rowCount());
}

void HistoryCsvExport::field(const QByteArray& text, int column) {
  buffer_.append(text);
  if (column != lastColumn_) buffer_.append(';');
}

void HistoryCsvExport::endLine() {
  buffer_.append("\r\n");
  if (buffer_.size() >= kChunkBytes) flush();
}

void HistoryCsvExport::flush() {
  if (ok_ && !buffer_.isEmpty()) {
    ok_ = file_->write(buffer_) == buffer_.size();
    bytesWritten_ += buffer_.size();
  }
  buffer_.resize(0);  // keeps its capacity for the next piece
}

bool CSV_DataTableToCSVFile(HistoryTable& table, const QString& path, bool exportAll) {
  HistoryCsvExport exporter(table, path, exportAll);
  return !exporter.failed() && exporter.finish();
}

}  // namespace vkc
