#include "monitor/history_csv.h"

#include <algorithm>
#include <chrono>
#include <cstring>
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
  std::vector<int> exported;
  QByteArray header;
  for (int column = 0; column < columns.size(); ++column) {
    if (!exportAll && columns[column].startsWith(QLatin1Char('_'))) continue;
    exported.push_back(column);
    exported_.push_back(static_cast<std::size_t>(column));
    header += columns[column].toUtf8();
    header += ';';
  }
  reader_.onlyColumns(exported);
  lastColumnExported_ = !exported.empty() && exported.back() == columns.size() - 1;
  if (lastColumnExported_) header.chop(1);
  header += "\r\n";
  lineRoom_ = exported_.size() * (CellTexts::kInPlace + 1) + 2;
  buffer_.resize(static_cast<std::size_t>(std::max<qsizetype>(kChunkBytes, header.size())) + lineRoom_);
  std::memcpy(buffer_.data(), header.constData(), static_cast<std::size_t>(header.size()));
  buffered_ = static_cast<std::size_t>(header.size());
  writer_ = std::make_unique<BackgroundFileWriter>(*file_);
}

HistoryCsvExport::~HistoryCsvExport() {
  // A rename under way is let finish: the file is then whole.
  if (commit_.valid()) commit_.wait();
  writer_.reset();
  // Not finished (the window closed half way): the temporary file goes, the old file stays.
  if (file_->isOpen()) file_->cancelWriting();
}

bool HistoryCsvExport::writeRows(std::size_t maxRows) {
  if (finishing_) return true;
  for (std::size_t i = 0; ok_ && i < maxRows && !reader_.atEnd(); ++i) {
    const CellTexts& cells = reader_.nextRow();
    // Each text is copied as a whole slot (see CellTexts::copyTo): the buffer keeps a line's
    // worst case free, so a line is written without a check per field.
    const std::size_t room = lineRoom_ + cells.bytesAside();
    if (buffer_.size() - buffered_ < room) {
      flush();
      if (buffer_.size() < room) buffer_.resize(room);
    }
    char* const start = buffer_.data() + buffered_;
    char* out = start;
    for (const std::size_t column : exported_) {
      out = cells.copyTo(column, out);
      *out++ = ';';
    }
    if (lastColumnExported_) --out;
    *out++ = '\r';
    *out++ = '\n';
    buffered_ += static_cast<std::size_t>(out - start);
    if (buffered_ >= static_cast<std::size_t>(kChunkBytes)) flush();
  }
  return !ok_ || reader_.atEnd();
}

bool HistoryCsvExport::finish() {
  startFinish();
  return commit_.valid() && commit_.get();
}

void HistoryCsvExport::startFinish() {
  if (finishing_) return;
  writeRows(std::numeric_limits<std::size_t>::max());
  flush();
  finishing_ = true;  // from here on the file is the writer's, and no row is written any more
  if (!ok_ || !writer_) {
    writer_.reset();
    if (file_->isOpen()) file_->cancelWriting();
    std::promise<bool> failed;
    failed.set_value(false);
    commit_ = failed.get_future();
    return;
  }
  // The sync before the rename waits for the disk, tens of milliseconds for a long file: the
  // writer's thread does it after the last piece.
  commit_ = writer_->commit();
}

std::optional<bool> HistoryCsvExport::finished() {
  if (!commit_.valid()) return std::nullopt;
  if (commit_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
  return commit_.get();
}

int HistoryCsvExport::percentDone() const {
  if (reader_.rowCount() == 0) return 100;
  return static_cast<int>(reader_.rowsRead() * 100 / reader_.rowCount());
}

void HistoryCsvExport::flush() {
  if (ok_ && buffered_ > 0) {
    const std::size_t size = buffer_.size();
    buffer_ = writer_->write(std::move(buffer_), buffered_);
    if (buffer_.size() < size) buffer_.resize(size);
    ok_ = !writer_->failed();
  }
  buffered_ = 0;
}

bool CSV_DataTableToCSVFile(HistoryTable& table, const QString& path, bool exportAll) {
  HistoryCsvExport exporter(table, path, exportAll);
  return !exporter.failed() && exporter.finish();
}

}  // namespace vkc
