#include "monitor/history_table.h"

#include <QByteArray>

#include <algorithm>
#include <array>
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

std::size_t takeNumber(const std::string& in, std::size_t& at) {
  std::size_t value = 0;
  for (int shift = 0; at < in.size(); shift += 7) {
    const auto byte = static_cast<std::uint8_t>(in[at++]);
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

// Decodes the text at `at` of a packed cell (whose head says how it is stored) into `text`.
void takeText(const std::string& row, std::size_t& at, std::size_t head, QByteArray& text) {
  text.resize(0);  // keeps its capacity: most texts are as long as the one before
  if ((head & 1) != 0) {
    const std::size_t length = std::min(takeNumber(row, at), row.size() - at);
    text.append(row.data() + at, static_cast<qsizetype>(length));
    at += length;
    return;
  }
  // Decoded on the stack and appended at once: a text appended a character at a time costs
  // more than its decoding.
  char decoded[64];
  std::size_t length = 0;
  while (at < row.size()) {
    const auto byte = static_cast<std::uint8_t>(row[at++]);
    const std::uint8_t high = byte >> 4;
    const std::uint8_t low = byte & 0x0F;
    if (length + 2 > sizeof decoded) {
      text.append(decoded, static_cast<qsizetype>(length));
      length = 0;
    }
    if (high == kEndSymbol) break;
    decoded[length++] = kSymbols[high];
    if (low == kEndSymbol) break;
    decoded[length++] = kSymbols[low];
  }
  text.append(decoded, static_cast<qsizetype>(length));
}

// Steps over the 4-bit symbols of a packed text at `at`, up to and with its end symbol.
void skipSymbols(const std::string& row, std::size_t& at) {
  while (at < row.size()) {
    const auto byte = static_cast<std::uint8_t>(row[at++]);
    if ((byte >> 4) == kEndSymbol || (byte & 0x0F) == kEndSymbol) break;
  }
}

// Steps over the text at `at` of a packed cell.
void skipText(const std::string& row, std::size_t& at, std::size_t head) {
  if ((head & 1) != 0) {
    at += std::min(takeNumber(row, at), row.size() - at);
    return;
  }
  skipSymbols(row, at);
}

// The two characters of each byte of packed symbols (an end symbol's character is never used).
struct SymbolPair {
  char first;
  char second;
};
constexpr std::array<SymbolPair, 256> kSymbolPairs = [] {
  std::array<SymbolPair, 256> pairs{};
  for (std::size_t byte = 0; byte < pairs.size(); ++byte) {
    pairs[byte] = {kSymbols[byte >> 4], kSymbols[byte & 0x0F]};
  }
  return pairs;
}();

// Decodes the text at `at` of a packed cell into the column's place in `cells`. A number's
// text fits a slot: its bytes are decoded two characters at a time straight into the slot.
void takeTextInto(const std::string& row, std::size_t& at, std::size_t head, CellTexts& cells, std::size_t column) {
  if ((head & 1) != 0) {
    const std::size_t length = std::min(takeNumber(row, at), row.size() - at);
    cells.set(column, std::string_view(row.data() + at, length));
    at += length;
    return;
  }
  const std::size_t begin = at;
  skipSymbols(row, at);
  const std::size_t bytes = at - begin;
  if (bytes == 0) {
    cells.setInPlace(column, 0);
    return;
  }
  // The last byte holds the end symbol, in its high half (no character) or its low half.
  const auto last = static_cast<std::uint8_t>(row[at - 1]);
  const std::size_t length = 2 * bytes - ((last >> 4) == kEndSymbol ? 2 : (last & 0x0F) == kEndSymbol ? 1 : 0);
  if (2 * bytes <= CellTexts::kInPlace) {
    char* out = cells.slot(column);
    for (std::size_t i = begin; i < at; ++i) {
      const SymbolPair pair = kSymbolPairs[static_cast<std::uint8_t>(row[i])];
      *out++ = pair.first;
      *out++ = pair.second;
    }
    cells.setInPlace(column, length);
    return;
  }
  std::string text;
  text.reserve(2 * bytes);
  for (std::size_t i = begin; i < at; ++i) {
    const SymbolPair pair = kSymbolPairs[static_cast<std::uint8_t>(row[i])];
    text.push_back(pair.first);
    text.push_back(pair.second);
  }
  text.resize(length);
  cells.set(column, text);
}

// Sets the cells a packed row changed, those of the `wanted` columns only (all without it).
// Decoded straight into the cells, so a long export makes no allocation per cell.
void readCellsInto(const std::string& row, CellTexts& cells, const std::vector<char>* wanted = nullptr) {
  std::size_t at = 0;
  while (at < row.size()) {
    const std::size_t head = takeNumber(row, at);
    const std::size_t column = head / 2;
    if (column < cells.size() && (wanted == nullptr || (*wanted)[column] != 0)) {
      takeTextInto(row, at, head, cells, column);
    } else {
      skipText(row, at, head);
    }
  }
}

// Calls `cell(column, text)` for every cell of a packed row.
template <typename CellVisitor>
void readCells(const std::string& row, CellVisitor&& cell) {
  std::size_t at = 0;
  QByteArray text;
  while (at < row.size()) {
    const std::size_t head = takeNumber(row, at);
    const int column = static_cast<int>(head / 2);
    takeText(row, at, head, text);
    cell(column, text);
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
    const auto keep = [&cells](int column, const QByteArray& text) {
      if (column >= 0 && static_cast<std::size_t>(column) < cells.size()) cells[static_cast<std::size_t>(column)] = text;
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
