#include "monitor/history_table.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace vkc {
namespace {

// A packed row is a run of cells. Each cell starts with a number (7 bits a byte, the high bit
// saying "more") that holds the column times two, plus one when the text follows as raw UTF-8
// (its length as such a number, then the bytes). Otherwise the text follows as 4-bit symbols,
// two a byte, high half first, ended by the end symbol (a lone last symbol is padded with it).
constexpr char kSymbols[] = "0123456789.,-+E";
constexpr std::uint8_t kEndSymbol = 15;

int symbolOf(char c) {
  for (int i = 0; i < kEndSymbol; ++i) {
    if (kSymbols[i] == c) return i;
  }
  return -1;
}

void putNumber(std::string& out, std::size_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

std::size_t takeNumber(const char*& at, const char* end) {
  std::size_t value = 0;
  for (int shift = 0; at < end; shift += 7) {
    const auto byte = static_cast<std::uint8_t>(*at++);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

void putCell(std::string& out, int column, const QByteArray& text) {
  const bool packable = std::all_of(text.begin(), text.end(), [](char c) { return symbolOf(c) >= 0; });
  putNumber(out, static_cast<std::size_t>(column) * 2 + (packable ? 0 : 1));
  if (!packable) {
    putNumber(out, static_cast<std::size_t>(text.size()));
    out.append(text.constData(), static_cast<std::size_t>(text.size()));
    return;
  }
  std::uint8_t pending = 0;
  bool half = false;
  const auto put = [&](std::uint8_t symbol) {
    if (!half) {
      pending = static_cast<std::uint8_t>(symbol << 4);
    } else {
      out.push_back(static_cast<char>(pending | symbol));
    }
    half = !half;
  };
  for (char c : text) put(static_cast<std::uint8_t>(symbolOf(c)));
  put(kEndSymbol);
  if (half) put(kEndSymbol);
}

// What a byte of packed symbols holds: its two characters, and how many of them are not
// characters (2: the end symbol is its high half, 1: its low half, 0: no end symbol in it).
// Two tables rather than one of records: a two-byte copy and a byte load per byte decoded.
using SymbolPair = std::array<char, 2>;
constexpr std::array<SymbolPair, 256> kSymbolPairs = [] {
  std::array<SymbolPair, 256> pairs{};
  for (std::size_t byte = 0; byte < pairs.size(); ++byte) pairs[byte] = {kSymbols[byte >> 4], kSymbols[byte & 0x0F]};
  return pairs;
}();
constexpr std::array<std::uint8_t, 256> kNotText = [] {
  std::array<std::uint8_t, 256> notText{};
  for (std::size_t byte = 0; byte < notText.size(); ++byte) {
    notText[byte] = (byte >> 4) == kEndSymbol ? 2 : (byte & 0x0F) == kEndSymbol ? 1 : 0;
  }
  return notText;
}();

// The decoding below walks plain pointers: a row's bytes never change while it is read, and
// with the string itself the compiler would reload its size after every character written.

// Steps over the text at `at` of a packed cell (whose head says how it is stored).
void skipText(const char*& at, const char* end, std::size_t head) {
  if ((head & 1) != 0) {
    at += std::min(takeNumber(at, end), static_cast<std::size_t>(end - at));
    return;
  }
  const char* in = at;
  while (in < end) {
    if (kNotText[static_cast<std::uint8_t>(*in++)] != 0) break;
  }
  at = in;
}

// The symbols at `at` of a text too long for a slot, kept aside. Rare, and kept out of the
// common path so that the common path is small enough to be inlined.
[[gnu::noinline]] void takeLongTextInto(const char*& at, const char* end, CellTexts& cells, std::size_t column) {
  std::string text;
  while (at < end) {
    const auto byte = static_cast<std::uint8_t>(*at++);
    if (kNotText[byte] < 2) text.push_back(kSymbolPairs[byte][0]);
    if (kNotText[byte] < 1) text.push_back(kSymbolPairs[byte][1]);
    if (kNotText[byte] != 0) break;
  }
  cells.set(column, text);
}

// Decodes the text at `at` of a packed cell into the column's place in `cells`. A number's
// text fits a slot: it is decoded two characters a byte straight into the slot, in one pass.
inline void takeTextInto(const char*& at, const char* end, std::size_t head, CellTexts& cells, std::size_t column) {
  if ((head & 1) != 0) {
    const std::size_t length = std::min(takeNumber(at, end), static_cast<std::size_t>(end - at));
    cells.set(column, std::string_view(at, length));
    at += length;
    return;
  }
  // Walked with a local pointer: the characters written could alias `at` itself, which would
  // then be stored and loaded again for every byte.
  const char* in = at;
  char* const slot = cells.slot(column);
  char* out = slot;
  const char* const slotEnd = in + std::min<std::size_t>(CellTexts::kInPlace / 2, static_cast<std::size_t>(end - in));
  while (in < slotEnd) {
    const auto byte = static_cast<std::uint8_t>(*in++);
    std::memcpy(out, kSymbolPairs[byte].data(), 2);
    out += 2;
    if (kNotText[byte] != 0) {
      at = in;
      cells.setInPlace(column, static_cast<std::size_t>(out - slot) - kNotText[byte]);
      return;
    }
  }
  // No end within a slot's worth of bytes: a text too long for a slot (or a row cut short).
  takeLongTextInto(at, end, cells, column);
}

// Sets the cells a packed row changed, those of the `wanted` columns only (all without it).
// Decoded straight into the cells, so a long export makes no allocation per cell.
void readCellsInto(const std::string& row, CellTexts& cells, const std::vector<char>* wanted = nullptr) {
  const char* at = row.data();
  const char* const end = at + row.size();
  const std::size_t columns = cells.size();
  const char* const isWanted = wanted != nullptr ? wanted->data() : nullptr;
  while (at < end) {
    // The heads of the first 64 columns take one byte.
    std::size_t head = static_cast<std::uint8_t>(*at);
    if (head < 0x80) {
      ++at;
    } else {
      head = takeNumber(at, end);
    }
    const std::size_t column = head / 2;
    if (column < columns && (isWanted == nullptr || isWanted[column] != 0)) {
      takeTextInto(at, end, head, cells, column);
    } else {
      skipText(at, end, head);
    }
  }
}

// Calls `cell(column, text)` for every cell of a packed row.
template <typename CellVisitor>
void readCells(const std::string& row, CellVisitor&& cell) {
  const char* at = row.data();
  const char* const end = at + row.size();
  CellTexts text(1);
  while (at < end) {
    const std::size_t head = takeNumber(at, end);
    takeTextInto(at, end, head, text, 0);
    cell(head / 2, text[0]);
  }
}

}  // namespace

HistoryTable::HistoryTable(std::size_t maxRows) : maxRows_(std::max<std::size_t>(maxRows, 1)) {}

void HistoryTable::setMaxRows(std::size_t maxRows) {
  maxRows_ = std::max<std::size_t>(maxRows, 1);
  trimToBound();
}

void HistoryTable::trimToBound() {
  if (readers_ > 0) return;
  while (rows_.size() > maxRows_) dropOldest();
}

int HistoryTable::addColumn(const QString& name) {
  const int existing = columnIndex(name);
  if (existing >= 0) return existing;
  columns_.append(name);
  filling_.resize(static_cast<std::size_t>(columns_.size()));
  return static_cast<int>(columns_.size() - 1);
}

void HistoryTable::newRow() { filling_.assign(static_cast<std::size_t>(columns_.size()), QString()); }

void HistoryTable::setCell(int column, const QString& text) {
  if (column < 0 || column >= columns_.size()) return;
  filling_[static_cast<std::size_t>(column)] = text;
}

void HistoryTable::appendRow() {
  std::string packed;
  const QString empty;
  for (std::size_t column = 0; column < filling_.size(); ++column) {
    const QString& before = column < newest_.size() ? newest_[column] : empty;
    if (filling_[column] != before) putCell(packed, static_cast<int>(column), filling_[column].toUtf8());
  }
  packed.shrink_to_fit();
  rows_.push_back(std::move(packed));
  newest_ = filling_;
  trimToBound();
}

void HistoryTable::dropOldest() {
  if (rows_.size() >= 2) {
    // The second row becomes the first: it takes over every cell it did not change.
    std::vector<std::optional<QByteArray>> cells(static_cast<std::size_t>(columns_.size()));
    const auto keep = [&cells](std::size_t column, std::string_view text) {
      if (column < cells.size()) cells[column] = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    };
    readCells(rows_[0], keep);
    readCells(rows_[1], keep);
    std::string merged;
    for (std::size_t column = 0; column < cells.size(); ++column) {
      if (cells[column] && !cells[column]->isEmpty()) putCell(merged, static_cast<int>(column), *cells[column]);
    }
    merged.shrink_to_fit();
    rows_[1] = std::move(merged);
  }
  rows_.pop_front();
}

bool HistoryTable::clear() {
  if (readers_ > 0) return false;
  std::deque<std::string>().swap(rows_);
  newest_.clear();
  return true;
}

void HistoryTable::forEachRow(const std::function<void(const CellTexts& cells)>& visit) const {
  CellTexts cells(static_cast<std::size_t>(columns_.size()));
  for (const std::string& row : rows_) {
    readCellsInto(row, cells);
    visit(cells);
  }
}

HistoryTable::Reader::Reader(HistoryTable& table)
    : table_(table), end_(table.rows_.size()), cells_(static_cast<std::size_t>(table.columns_.size())) {
  ++table_.readers_;
}

HistoryTable::Reader::~Reader() {
  --table_.readers_;
  table_.trimToBound();
}

const CellTexts& HistoryTable::Reader::nextRow() {
  // No row is dropped while this reader lives, so the index still names the same row.
  readCellsInto(table_.rows_[next_++], cells_, wanted_.empty() ? nullptr : &wanted_);
  return cells_;
}

void HistoryTable::Reader::onlyColumns(const std::vector<int>& columns) {
  wanted_.assign(cells_.size(), 0);
  for (int column : columns) {
    if (column >= 0 && static_cast<std::size_t>(column) < wanted_.size()) wanted_[static_cast<std::size_t>(column)] = 1;
  }
}

std::size_t HistoryTable::packedBytes() const {
  std::size_t bytes = 0;
  for (const std::string& row : rows_) bytes += row.capacity();
  return bytes;
}

}  // namespace vkc
