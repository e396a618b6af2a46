#pragma once
// The monitor history as a file for a spreadsheet: UTF-8 without byte-order mark, lines ended
// by CR LF, fields separated by ";". The header names the exported columns; one line per row
// follows, oldest first. A column whose name starts with "_" is exported only with `exportAll`.
// A ";" follows every exported field except one of the table's last column.
//
// A full history is hundreds of megabytes: `HistoryCsvExport` makes its lines a piece at a
// time, so the window goes on between the pieces, and a writer thread of its own writes them
// to the disk meanwhile. It holds the rows the table had when it started (rows appended
// meanwhile belong to the next export) and writes the file whole or not at all.

#include <QSaveFile>
#include <QString>

#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "monitor/background_file_writer.h"
#include "monitor/history_table.h"

namespace vkc {

class HistoryCsvExport {
 public:
  // Opens the temporary file beside `path` and writes the header; `failed()` says whether that
  // went wrong (nothing written then, an existing file untouched).
  HistoryCsvExport(HistoryTable& table, const QString& path, bool exportAll);
  ~HistoryCsvExport();
  HistoryCsvExport(const HistoryCsvExport&) = delete;
  HistoryCsvExport& operator=(const HistoryCsvExport&) = delete;

  bool failed() const { return !ok_; }
  // Makes the lines of up to `maxRows` further rows, handed to the writer a mebibyte at a time
  // (waiting only while it is that far behind); true once every row is made (or writing failed).
  bool writeRows(std::size_t maxRows);
  // Once every row is written: the last piece is written and flushed, the size checked and
  // the file renamed over `path`. False when anything failed; the old file is then unchanged.
  bool finish();
  // The same in two halves, for the event thread: `startFinish` hands the last piece, the wait
  // for the disk and the rename to the writer thread (which touches nothing but the file);
  // `finished` says, without waiting, whether that is done, and then how it went.
  void startFinish();
  std::optional<bool> finished();

  std::size_t rowCount() const { return reader_.rowCount(); }
  std::size_t rowsWritten() const { return reader_.rowsRead(); }
  // 0 to 100, by rows.
  int percentDone() const;

 private:
  void flush();

  HistoryTable::Reader reader_;
  std::unique_ptr<QSaveFile> file_;
  std::vector<std::size_t> exported_;
  // The table's last column is exported: its field takes no ";".
  bool lastColumnExported_ = false;
  // The room a line needs at most beyond the texts kept aside (see CellTexts::copyTo).
  std::size_t lineRoom_ = 0;
  std::vector<char> buffer_;
  std::size_t buffered_ = 0;
  bool ok_ = true;
  bool finishing_ = false;
  std::unique_ptr<BackgroundFileWriter> writer_;  // from a successful open on
  std::future<bool> commit_;
};

// `CSV_DataTableToCSVFile`: replaces the file at `path` with the table, all in one go. The file
// is written whole or not at all: false when it could not be created or written, and then an
// existing file keeps its old content.
bool CSV_DataTableToCSVFile(HistoryTable& table, const QString& path, bool exportAll);

}  // namespace vkc
