#pragma once
// The lines of one profile-file section by key, ignoring ASCII case (first occurrence wins).
// It holds only 32-bit line references, no copy of any key: the owner gives a reference's key
// on demand, so a section of millions of lines costs four to eight bytes a line.

#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace vkc {

class KeyIndex {
 public:
  // `keyOf(ref)` gives the key text of a reference as a QByteArrayView.
  template <class KeyOf>
  std::optional<std::uint32_t> find(QByteArrayView key, const KeyOf& keyOf) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t at = hash(key) & mask(); slots_[at] != kEmpty; at = (at + 1) & mask()) {
      if (sameKey(keyOf(slots_[at] - 1), key)) return slots_[at] - 1;
    }
    return std::nullopt;
  }

  // Adds `ref` under `key` unless the key is there already.
  template <class KeyOf>
  void insert(QByteArrayView key, std::uint32_t ref, const KeyOf& keyOf) {
    if ((count_ + 1) * 2 > slots_.size()) grow(keyOf);
    std::size_t at = hash(key) & mask();
    for (; slots_[at] != kEmpty; at = (at + 1) & mask()) {
      if (sameKey(keyOf(slots_[at] - 1), key)) return;
    }
    slots_[at] = ref + 1;
    ++count_;
  }

 static bool sameKey(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0;

  static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
  static std::size_t hash(QByteArrayView key) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : key) h = (h ^ static_cast<unsigned char>(lower(c))) * 16777619u;
    return h;
  }
  std::size_t mask() const { return slots_.size() - 1; }

  template <class KeyOf>
  void grow(const KeyOf& keyOf) {
    std::vector<std::uint32_t> old(slots_.empty() ? 16 : slots_.size() * 2, kEmpty);
    old.swap(slots_);
    for (const std::uint32_t slot : old) {
      if (slot == kEmpty) continue;
      std::size_t at = hash(keyOf(slot - 1)) & mask();
      while (slots_[at] != kEmpty) at = (at + 1) & mask();
      slots_[at] = slot;
    }
  }

  std::vector<std::uint32_t> slots_;  // reference + 1, or kEmpty
  std::size_t count_ = 0;
};

}  // namespace vkc
