#pragma once
// The monitor history's table ("TMonitor"): named text columns, added when first needed and
// never removed; rows appended one at a time and cleared all together. It keeps at most a set
// number of rows and drops the oldest beyond it: at one row a second, day and night, an
// unbounded table would take all memory within days.
//
// A row holds over a hundred number texts, most of them unchanged from the row before. So a
// row stores only the cells that differ from the previous row, each as the first bytes it
// keeps of the column's text before and the rest, packed at two characters a byte (digits,
// separators, signs, "E"); the oldest row kept holds all its cells. Every text comes back
// exactly as it was stored.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/cell_texts.h"

namespace vkc {

class HistoryTable {
 public:
  // Seven days at one row a second.
  static constexpr std::size_t kDefaultMaxRows = 7 * 24 * 60 * 60;

  explicit HistoryTable(std::size_t maxRows = kDefaultMaxRows);

  std::size_t maxRows() const { return maxRows_; }
  // At least one row; the oldest rows beyond the new bound are dropped at once.
  void setMaxRows(std::size_t maxRows);

  const QStringList& columns() const { return columns_; }
  // The index of the column of that name, which is added when the table lacks it.
  int addColumn(const QString& name);
  int columnIndex(const QString& name) const { return static_cast<int>(columns_.indexOf(name)); }

  // The row being filled (`CSV_MonitorDataRow`): a new one starts with every cell empty.
  void newRow();
  void setCell(int column, const QString& text);
  // Appends the row being filled, dropping the oldest row when the table is full.
  void appendRow();

  std::size_t rowCount() const { return (hasFirst_ ? 1 : 0) + places_.size(); }
  // Removes every row (and releases their memory); the columns stay. Refused (false, nothing
  // removed) while a reader lives.
  bool clear();

  // Every row, oldest first, with one UTF-8 text per column (empty where nothing was stored,
  // also in columns added after the row was made). `cells` is reused from row to row.
  void forEachRow(const std::function<void(const CellTexts& cells)>& visit) const;

  // Reads the rows there were when it was made, a few at a time, while rows go on being
  // appended between the pieces. While a reader lives the table keeps its oldest rows even
  // beyond its bound (a row is only ever stored as its change from the row before, so the
  // reader could not go on past a dropped row); they are dropped once the last reader is gone.
  class Reader {
   public:
    explicit Reader(HistoryTable& table);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::size_t rowCount() const { return end_; }
    std::size_t rowsRead() const { return next_; }
    bool atEnd() const { return next_ >= end_; }
    // The next row's cells, as `forEachRow` gives them; only while not at the end.
    const CellTexts& nextRow();
    // From now on only these columns' cells are filled in (the others stay empty): reading
    // the rest would be wasted on an export of a few columns.
    void onlyColumns(const std::vector<int>& columns);

   private:
    HistoryTable& table_;
    std::size_t next_ = 0;
    std::size_t end_;
    CellTexts cells_;
    std::vector<char> wanted_;  // per column, non-zero when wanted; empty: every column
  };

  // Bytes held by the stored rows (their packed cells, the unused ends of their blocks and
  // where each row is), for measuring.
  std::size_t packedBytes() const;

 private:
  // Where a row's packed cells are, but for the oldest row's: a block and a place in it.
  struct Place {
    std::uint32_t block;  // counted from the first block made since the table was made or cleared
    std::uint32_t offset;
    std::uint32_t length;
  };
  // The rows' bytes lie one after another in blocks of this size (a longer row has a block of
  // its own), so a row costs its bytes and its place, not an allocation of its own.
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  void store(const std::string& packed);
  std::string_view rowAt(std::size_t index) const;
  void dropOldest();
  void trimToBound();

  std::size_t maxRows_;
  QStringList columns_;
  std::vector<QString> filling_;    // the row being filled
  std::vector<QString> newest_;     // the cells of the newest row appended
  // The packed cells of each row (see history_table.cpp), oldest first: the oldest row's, which
  // is rewritten as rows are dropped, on their own; the others' in blocks.
  std::string first_;
  bool hasFirst_ = false;
  std::deque<std::string> blocks_;
  std::uint32_t firstBlock_ = 0;    // the number of blocks_.front()
  std::deque<Place> places_;        // of the rows after the oldest
  int readers_ = 0;                 // living readers: while any, no row is dropped
};

}  // namespace vkc
