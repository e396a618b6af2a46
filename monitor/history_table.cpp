#include "monitor/history_table.h"

#include <algorithm>
#include <string_view>

namespace vkc {
namespace {

// A packed row is a run of cells. Each cell starts with a number (7 bits a byte, the high bit
// saying "more") that holds the column times two, plus one when the text follows as raw UTF-8.
// A text is stored as its change from the column's text in the row before: how many of that
// text's first bytes it keeps, then the rest. Values that move a little (a temperature's last
// digits, the seconds of the time) so keep most of their bytes. Raw: the kept count and the
// rest's length as such numbers, then the rest's bytes. Otherwise 4-bit symbols, two a byte,
// high half first: the kept count (at most 14), the rest's characters, then the end symbol (a
// lone last symbol is padded with it). Decoding therefore goes from the oldest row kept, which
// keeps nothing of a row before, to the newest.
constexpr char kSymbols[] = "0123456789.,-+E";
constexpr std::uint8_t kEndSymbol = 15;
constexpr std::size_t kMostKeptInSymbols = kEndSymbol - 1;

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

std::size_t takeNumber(std::string_view in, std::size_t& at) {
  std::size_t value = 0;
  for (int shift = 0; at < in.size(); shift += 7) {
    const auto byte = static_cast<std::uint8_t>(in[at++]);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

// `text` as its change from `before`, the column's text in the row before (empty: none).
void putCell(std::string& out, int column, const QByteArray& text, const QByteArray& before) {
  const bool packable = std::all_of(text.begin(), text.end(), [](char c) { return symbolOf(c) >= 0; });
  std::size_t kept = 0;
  const std::size_t most = static_cast<std::size_t>(std::min(text.size(), before.size()));
  while (kept < most && text[static_cast<qsizetype>(kept)] == before[static_cast<qsizetype>(kept)]) ++kept;
  putNumber(out, static_cast<std::size_t>(column) * 2 + (packable ? 0 : 1));
  if (!packable) {
    putNumber(out, kept);
    putNumber(out, static_cast<std::size_t>(text.size()) - kept);
    out.append(text.constData() + kept, static_cast<std::size_t>(text.size()) - kept);
    return;
  }
  kept = std::min(kept, kMostKeptInSymbols);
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
  put(static_cast<std::uint8_t>(kept));
  for (qsizetype i = static_cast<qsizetype>(kept); i < text.size(); ++i) put(static_cast<std::uint8_t>(symbolOf(text[i])));
  put(kEndSymbol);
  if (half) put(kEndSymbol);
}

// Decodes the text at `at` of a packed cell (whose head says how it is stored) into `text`,
// which holds the column's text of the row before.
void takeText(std::string_view row, std::size_t& at, std::size_t head, QByteArray& text) {
  if ((head & 1) != 0) {
    const std::size_t kept = std::min(takeNumber(row, at), static_cast<std::size_t>(text.size()));
    const std::size_t length = std::min(takeNumber(row, at), row.size() - at);
    text.resize(static_cast<qsizetype>(kept));  // keeps its capacity: most texts are as long as the one before
    text.append(row.data() + at, static_cast<qsizetype>(length));
    at += length;
    return;
  }
  // Decoded on the stack and appended at once: a text appended a character at a time costs
  // more than its decoding.
  char decoded[64];
  std::size_t length = 0;
  bool first = true;
  const auto take = [&](std::uint8_t symbol) {
    if (first) {
      text.resize(std::min<qsizetype>(symbol, text.size()));
      first = false;
      return;
    }
    if (length == sizeof decoded) {
      text.append(decoded, static_cast<qsizetype>(length));
      length = 0;
    }
    decoded[length++] = kSymbols[symbol];
  };
  while (at < row.size()) {
    const auto byte = static_cast<std::uint8_t>(row[at++]);
    const std::uint8_t high = byte >> 4;
    const std::uint8_t low = byte & 0x0F;
    if (high == kEndSymbol) break;
    take(high);
    if (low == kEndSymbol) break;
    take(low);
  }
  if (first) text.resize(0);
  text.append(decoded, static_cast<qsizetype>(length));
}

// Steps over the text at `at` of a packed cell.
void skipText(std::string_view row, std::size_t& at, std::size_t head) {
  if ((head & 1) != 0) {
    takeNumber(row, at);
    at += std::min(takeNumber(row, at), row.size() - at);
    return;
  }
  while (at < row.size()) {
    const auto byte = static_cast<std::uint8_t>(row[at++]);
    if ((byte >> 4) == kEndSymbol || (byte & 0x0F) == kEndSymbol) break;
  }
}

// Sets the cells a packed row changed, those of the `wanted` columns only (all without it);
// `cells` holds the row before's texts. Decoded straight into the cells, so a long export
// makes no allocation per cell.
void readCellsInto(std::string_view row, std::vector<QByteArray>& cells, const std::vector<bool>* wanted = nullptr) {
  std::size_t at = 0;
  while (at < row.size()) {
    const std::size_t head = takeNumber(row, at);
    const std::size_t column = head / 2;
    if (column < cells.size() && (wanted == nullptr || (*wanted)[column])) {
      takeText(row, at, head, cells[column]);
    } else {
      skipText(row, at, head);
    }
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
  while (rowCount() > maxRows_) dropOldest();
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
    if (filling_[column] != before) putCell(packed, static_cast<int>(column), filling_[column].toUtf8(), before.toUtf8());
  }
  store(packed);
  newest_ = filling_;
  trimToBound();
}

void HistoryTable::store(const std::string& packed) {
  if (!hasFirst_) {
    first_ = packed;
    hasFirst_ = true;
    return;
  }
  if (blocks_.empty() || blocks_.back().size() + packed.size() > blocks_.back().capacity()) {
    blocks_.emplace_back().reserve(std::max(kBlockBytes, packed.size()));
  }
  std::string& block = blocks_.back();
  places_.push_back({static_cast<std::uint32_t>(firstBlock_ + blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
                     static_cast<std::uint32_t>(packed.size())});
  block.append(packed);
}

std::string_view HistoryTable::rowAt(std::size_t index) const {
  if (index == 0) return first_;
  const Place& place = places_[index - 1];
  return std::string_view(blocks_[place.block - firstBlock_]).substr(place.offset, place.length);
}

void HistoryTable::dropOldest() {
  if (places_.empty()) {
    first_.clear();
    hasFirst_ = false;
    return;
  }
  // The second row becomes the first: it takes over every cell it did not change, and its
  // texts keep nothing of a row before.
  std::vector<QByteArray> cells(static_cast<std::size_t>(columns_.size()));
  readCellsInto(rowAt(0), cells);
  readCellsInto(rowAt(1), cells);
  std::string merged;
  const QByteArray none;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    if (!cells[column].isEmpty()) putCell(merged, static_cast<int>(column), cells[column], none);
  }
  first_ = std::move(merged);
  first_.shrink_to_fit();
  places_.pop_front();
  // A block goes once the last row in it has gone.
  while (!blocks_.empty() && (places_.empty() || places_.front().block != firstBlock_)) {
    blocks_.pop_front();
    ++firstBlock_;
  }
}

bool HistoryTable::clear() {
  if (readers_ > 0) return false;
  std::string().swap(first_);
  hasFirst_ = false;
  std::deque<std::string>().swap(blocks_);
  std::deque<Place>().swap(places_);
  firstBlock_ = 0;
  newest_.clear();
  return true;
}

void HistoryTable::forEachRow(const std::function<void(const std::vector<QByteArray>& cells)>& visit) const {
  std::vector<QByteArray> cells(static_cast<std::size_t>(columns_.size()));
  for (std::size_t row = 0; row < rowCount(); ++row) {
    readCellsInto(rowAt(row), cells);
    visit(cells);
  }
}

HistoryTable::Reader::Reader(HistoryTable& table)
    : table_(table), end_(table.rowCount()), cells_(static_cast<std::size_t>(table.columns_.size())) {
  ++table_.readers_;
}

HistoryTable::Reader::~Reader() {
  --table_.readers_;
  table_.trimToBound();
}

const std::vector<QByteArray>& HistoryTable::Reader::nextRow() {
  // No row is dropped while this reader lives, so the index still names the same row.
  readCellsInto(table_.rowAt(next_++), cells_, wanted_.empty() ? nullptr : &wanted_);
  return cells_;
}

void HistoryTable::Reader::onlyColumns(const std::vector<int>& columns) {
  wanted_.assign(cells_.size(), false);
  for (int column : columns) {
    if (column >= 0 && static_cast<std::size_t>(column) < wanted_.size()) wanted_[static_cast<std::size_t>(column)] = true;
  }
}

std::size_t HistoryTable::packedBytes() const {
  std::size_t bytes = first_.capacity() + places_.size() * sizeof(Place);
  for (const std::string& block : blocks_) bytes += block.capacity();
  return bytes;
}

}  // namespace vkc
