#pragma once
// The texts of one monitor history row, one per column, as a reader keeps them from row to
// row (a stored row holds only the cells that changed). A full export copies seventy million
// of them: so a text of up to `kInPlace` bytes (every number the history holds, the time)
// sits in a fixed slot of its column and is copied out as one block of that size, with no
// allocation and no length-dependent loop; only a longer text is kept aside in a string.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vkc {

class CellTexts {
 public:
  static constexpr std::size_t kInPlace = 32;

  explicit CellTexts(std::size_t columns = 0) : slots_(columns * kInPlace), lengths_(columns), aside_(columns) {}

  std::size_t size() const { return lengths_.size(); }
  std::string_view operator[](std::size_t column) const {
    const std::size_t length = lengths_[column];
    return length <= kInPlace ? std::string_view(&slots_[column * kInPlace], length) : std::string_view(aside_[column]);
  }

  // The column's slot, to decode a text of at most `kInPlace` bytes into; `setInPlace` then
  // says how long it is.
  char* slot(std::size_t column) { return &slots_[column * kInPlace]; }
  void setInPlace(std::size_t column, std::size_t length) { setLength(column, length); }
  // Any text; one longer than a slot is kept aside.
  void set(std::size_t column, std::string_view text) {
    if (text.size() <= kInPlace) {
      if (!text.empty()) std::memcpy(slot(column), text.data(), text.size());
    } else {
      aside_[column].assign(text);
    }
    setLength(column, text.size());
  }

  // Copies the column's text to `out` and returns the end of the copy. `out` must have room
  // for the text and, beyond it, for `kInPlace` bytes more: a slot is copied whole.
  char* copyTo(std::size_t column, char* out) const {
    const std::size_t length = lengths_[column];
    if (length <= kInPlace) {
      std::memcpy(out, &slots_[column * kInPlace], kInPlace);
    } else {
      std::memcpy(out, aside_[column].data(), length);
    }
    return out + length;
  }
  std::size_t length(std::size_t column) const { return lengths_[column]; }
  // Keeps the first `kept` bytes of the column's text (at most its length) and puts `rest`
  // after them.
  void setAfter(std::size_t column, std::size_t kept, std::string_view rest) {
    const std::size_t before = lengths_[column];
    const std::size_t length = kept + rest.size();
    if (length <= kInPlace) {
      if (before > kInPlace && kept > 0) std::memcpy(slot(column), aside_[column].data(), kept);
      if (!rest.empty()) std::memcpy(slot(column) + kept, rest.data(), rest.size());
    } else {
      std::string& aside = aside_[column];
      if (before <= kInPlace) {
        aside.assign(slot(column), kept);
      } else {
        aside.resize(kept);
      }
      aside.append(rest);
    }
    setLength(column, length);
  }
  // The bytes of all texts kept aside: what a row's texts may take beyond a slot each.
  std::size_t bytesAside() const { return bytesAside_; }

 private:
  void setLength(std::size_t column, std::size_t length) {
    const std::size_t before = lengths_[column];
    if (before > kInPlace) bytesAside_ -= before;
    if (length > kInPlace) bytesAside_ += length;
    lengths_[column] = static_cast<std::uint32_t>(length);
  }

  std::vector<char> slots_;
  std::vector<std::uint32_t> lengths_;
  std::vector<std::string> aside_;  // per column; read only while its text is longer than a slot
  std::size_t bytesAside_ = 0;
};

}  // namespace vkc
