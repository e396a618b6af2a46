#include "monitor/history_csv.h"

#include <QSaveFile>

#include <vector>

#include "feature/file_target.h"
#include "monitor/history_table.h"

namespace vkc {
namespace {

// Written in pieces of about this size, so a long history is never held twice in memory.
constexpr qsizetype kChunkBytes = 1 << 16;

class CsvWriter {
 public:
  CsvWriter(QSaveFile& file, const HistoryTable& table, bool exportAll) : file_(file) {
    const QStringList& columns = table.columns();
    const int last = static_cast<int>(columns.size()) - 1;
    for (int column = 0; column <= last; ++column) {
      if (exportAll || !columns[column].startsWith(QLatin1Char('_'))) exported_.push_back(column);
    }
    lastColumn_ = last;
  }

  void header(const QStringList& columns) {
    for (int column : exported_) field(columns[column].toUtf8(), column);
    endLine();
  }

  void row(const std::vector<QByteArray>& cells) {
    for (int column : exported_) field(cells[static_cast<std::size_t>(column)], column);
    endLine();
  }

  bool finish() {
    flush();
    return ok_;
  }

 private:
  void field(const QByteArray& text, int column) {
    buffer_.append(text);
    if (column != lastColumn_) buffer_.append(';');
  }

  void endLine() {
    buffer_.append("\r\n");
    if (buffer_.size() >= kChunkBytes) flush();
  }

  void flush() {
    if (ok_ && !buffer_.isEmpty()) ok_ = file_.write(buffer_) == buffer_.size();
    buffer_.resize(0);  // keeps its capacity for the next piece
  }

  QSaveFile& file_;
  std::vector<int> exported_;
  int lastColumn_ = -1;
  QByteArray buffer_;
  bool ok_ = true;
};

}  // namespace

bool CSV_DataTableToCSVFile(const HistoryTable& table, const QString& path, bool exportAll) {
  // Written beside and renamed over what is there: only ever over a regular file.
  if (refusedReplaceTarget(path)) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  CsvWriter writer(file, table, exportAll);
  writer.header(table.columns());
  table.forEachRow([&writer](const std::vector<QByteArray>& cells) { writer.row(cells); });
  if (!writer.finish()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace vkc
