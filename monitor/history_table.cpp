#include "monitor/history_table.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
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

// Lowest seven bits first: 300 becomes the bytes 0xAC 0x02, and values below 128 take one byte.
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

// `text` as its change from `before`, the column's text in the row before (empty: none).
void putCell(std::string& out, int column, std::string_view text, std::string_view before) {
  const bool packable = std::all_of(text.begin(), text.end(), [](char c) { return symbolOf(c) >= 0; });
  std::size_t kept = 0;
  const std::size_t most = std::min(text.size(), before.size());
  while (kept < most && text[kept] == before[kept]) ++kept;
  putNumber(out, static_cast<std::size_t>(column) * 2 + (packable ? 0 : 1));
  if (!packable) {
    putNumber(out, kept);
    putNumber(out, text.size() - kept);
    out.append(text.data() + kept, text.size() - kept);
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
  for (std::size_t i = kept; i < text.size(); ++i) put(static_cast<std::uint8_t>(symbolOf(text[i])));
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
    takeNumber(at, end);  // the kept count
    at += std::min(takeNumber(at, end), static_cast<std::size_t>(end - at));
    return;
  }
  const char* in = at;
  while (in < end) {
    if (kNotText[static_cast<std::uint8_t>(*in++)] != 0) break;
  }
  at = in;
}

// The symbols of the cell at `at` (its first byte holds the kept count) for a text that does
// not fit a slot, or follows one that did not: the `kept` first bytes of the column's text
// before, then the rest. Rare, and kept out of the common path so that the common path is
// small enough to be inlined.
[[gnu::noinline]] void takeLongTextInto(const char*& at, const char* end, CellTexts& cells, std::size_t column,
                                        std::size_t kept) {
  std::string text(cells[column].substr(0, kept));
  bool first = true;
  while (at < end) {
    const auto byte = static_cast<std::uint8_t>(*at++);
    const std::uint8_t notText = kNotText[byte];
    if (!first && notText < 2) text.push_back(kSymbolPairs[byte][0]);
    if (notText < 1) text.push_back(kSymbolPairs[byte][1]);
    first = false;
    if (notText != 0) break;
  }
  cells.set(column, text);
}

// Decodes the text at `at` of a packed cell into the column's place in `cells`, which holds
// the column's text of the row before. A number's text fits a slot: its kept bytes stay where
// they are and the rest is decoded two characters a byte straight into the slot, in one pass.
inline void takeTextInto(const char*& at, const char* end, std::size_t head, CellTexts& cells, std::size_t column) {
  if ((head & 1) != 0) {
    const std::size_t kept = std::min(takeNumber(at, end), cells.length(column));
    const std::size_t length = std::min(takeNumber(at, end), static_cast<std::size_t>(end - at));
    cells.setAfter(column, kept, std::string_view(at, length));
    at += length;
    return;
  }
  // Walked with a local pointer: the characters written could alias `at` itself, which would
  // then be stored and loaded again for every byte.
  const char* in = at;
  if (in == end) {
    cells.set(column, {});  // a row cut short
    return;
  }
  const auto head2 = static_cast<std::uint8_t>(*in);
  const std::size_t before = cells.length(column);
  const std::size_t kept = std::min<std::size_t>(head2 >> 4, before);
  if (before > CellTexts::kInPlace || kNotText[head2] == 2) {
    takeLongTextInto(at, end, cells, column, kept);
    return;
  }
  ++in;
  char* const slot = cells.slot(column);
  if (kNotText[head2] == 1) {  // nothing after the kept bytes
    at = in;
    cells.setInPlace(column, kept);
    return;
  }
  char* out = slot + kept;
  *out++ = kSymbols[head2 & 0x0F];
  // Two characters a byte, never past the slot's end.
  const std::size_t room = CellTexts::kInPlace - kept - 1;
  const char* const slotEnd = in + std::min<std::size_t>(room / 2, static_cast<std::size_t>(end - in));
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
  // No end within the slot: a text too long for it (or a row cut short). The kept bytes are
  // still in the slot.
  takeLongTextInto(at, end, cells, column, kept);
}

// Sets the cells a packed row changed, those of the `wanted` columns only (all without it).
// Decoded straight into the cells, so a long export makes no allocation per cell.
void readCellsInto(std::string_view row, CellTexts& cells, const std::vector<char>* wanted = nullptr) {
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

}  // namespace

// At least one row is kept, so dropOldest(), called only above the limit, always finds two rows or
// more.
HistoryTable::HistoryTable(std::size_t maxRows) : maxRows_(std::max<std::size_t>(maxRows, 1)) {}

void HistoryTable::setMaxRows(std::size_t maxRows) {
  maxRows_ = std::max<std::size_t>(maxRows, 1);
  trimToBound();
}

void HistoryTable::trimToBound() {
  if (readers_ > 0) return;
  while (rowCount() > maxRows_) dropOldest();
}

// A known name returns its existing index. Columns are only added at the end, so packed rows stay
// valid and read as empty in a column added later.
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
    if (filling_[column] == before) continue;
    const QByteArray text = filling_[column].toUtf8();
    const QByteArray beforeText = before.toUtf8();
    putCell(packed, static_cast<int>(column), std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
            std::string_view(beforeText.constData(), static_cast<std::size_t>(beforeText.size())));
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
  CellTexts cells(static_cast<std::size_t>(columns_.size()));
  readCellsInto(rowAt(0), cells);
  readCellsInto(rowAt(1), cells);
  std::string merged;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    if (!cells[column].empty()) putCell(merged, static_cast<int>(column), cells[column], {});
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

void HistoryTable::forEachRow(const std::function<void(const CellTexts& cells)>& visit) const {
  CellTexts cells(static_cast<std::size_t>(columns_.size()));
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

const CellTexts& HistoryTable::Reader::nextRow() {
  // No row is dropped while this reader lives, so the index still names the same row.
  readCellsInto(table_.rowAt(next_++), cells_, wanted_.empty() ? nullptr : &wanted_);
  return cells_;
}

void HistoryTable::Reader::onlyColumns(const std::vector<int>& columns) {
  wanted_.assign(cells_.size(), 0);
  for (int column : columns) {
    if (column >= 0 && static_cast<std::size_t>(column) < wanted_.size()) wanted_[static_cast<std::size_t>(column)] = 1;
  }
}

std::size_t HistoryTable::packedBytes() const {
  std::size_t bytes = first_.capacity() + places_.size() * sizeof(Place);
  for (const std::string& block : blocks_) bytes += block.capacity();
  return bytes;
}

}  // namespace vkc
