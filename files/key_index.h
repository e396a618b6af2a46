#pragma once
// The lines of one profile-file section by key, ignoring ASCII case (first occurrence wins).
// It holds only a hash and a 32-bit line reference per key, no copy of any key: the owner gives
// a reference's key on demand, so a section of millions of keys costs 16 to 32 bytes a key.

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
    const std::uint32_t h = hash(key);
    for (std::size_t at = slotOf(h); slots_[at] != kEmpty; at = (at + 1) & mask()) {
      if (hashOf(slots_[at]) == h && sameKey(keyOf(refOf(slots_[at])), key)) return refOf(slots_[at]);
    }
    return std::nullopt;
  }

  // Adds `ref` under `key` unless the key is there already.
  template <class KeyOf>
  void insert(QByteArrayView key, std::uint32_t ref, const KeyOf& keyOf) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const std::uint32_t h = hash(key);
    std::size_t at = slotOf(h);
    for (; slots_[at] != kEmpty; at = (at + 1) & mask()) {
      if (hashOf(slots_[at]) == h && sameKey(keyOf(refOf(slots_[at])), key)) return;
    }
    slots_[at] = (std::uint64_t{h} << 32) | (std::uint64_t{ref} + 1);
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
  // A slot holds the key's hash (high half) and the reference + 1 (low half), 0 when empty:
  // most probes are settled by the hash, without looking at the line.
  static constexpr std::uint64_t kEmpty = 0;

  static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
  static std::uint32_t hash(QByteArrayView key) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : key) h = (h ^ static_cast<unsigned char>(lower(c))) * 16777619u;
    return h;
  }
  static std::uint32_t hashOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }
  static std::uint32_t refOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot) - 1; }
  std::size_t mask() const { return slots_.size() - 1; }
  // The high bits of a multiplicative mix: neighbouring keys ("k1", "k2") land far apart.
  std::size_t slotOf(std::uint32_t h) const {
    return static_cast<std::size_t>((std::uint64_t{h} * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }

  void grow() {
    std::vector<std::uint64_t> old(slots_.empty() ? 16 : slots_.size() * 2, kEmpty);
    old.swap(slots_);
    bits_ = 0;
    while ((std::size_t{1} << bits_) < slots_.size()) ++bits_;
    for (const std::uint64_t slot : old) {
      if (slot == kEmpty) continue;
      std::size_t at = slotOf(hashOf(slot));
      while (slots_[at] != kEmpty) at = (at + 1) & mask();
      slots_[at] = slot;
    }
  }

  std::vector<std::uint64_t> slots_;
  int bits_ = 0;  // slots_.size() is 2 to this power
  std::size_t count_ = 0;
};

}  // namespace vkc
