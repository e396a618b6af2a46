#pragma once
// The monitor history as a file for a spreadsheet: UTF-8 without byte-order mark, lines ended
// by CR LF, fields separated by ";". The header names the exported columns; one line per row
// follows, oldest first. A column whose name starts with "_" is exported only with `exportAll`.
// A ";" follows every exported field except one of the table's last column.

#include <QString>

namespace vkc {

class HistoryTable;

// `CSV_DataTableToCSVFile`: replaces the file at `path` with the table. The file is written
// whole or not at all: false when it could not be created or written, and then an existing
// file keeps its old content.
bool CSV_DataTableToCSVFile(const HistoryTable& table, const QString& path, bool exportAll);

}  // namespace vkc
