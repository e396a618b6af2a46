/*
 * Keeps the value of every catalogue instance as a raw 32-bit word in one flat vector, with a
 * second vector giving the first word of each catalogue entry. Access by id goes through slot(),
 * which finds the definition and checks the instance. read() and write() turn its failures into a
 * status, while the model-side accessors return 0 or do nothing. The definition's type decides
 * whether a word holds float bits or a signed integer. Nothing here locks, so threads that share a
 * store must take turns.
 */
#include "sim/parameter_store.h"

#include <bit>
#include <cmath>
#include <utility>

namespace vkc::sim {

// offsets_ must be complete and words_ sized before resetAll(), which indexes both. Entries with
// 3, 1 and 2 instances get the offsets 0, 3 and 4, and six words in all.
ParameterStore::ParameterStore() {
  auto all = serviceCatalogue();
  offsets_.reserve(all.size());
  std::size_t total = 0;
  for (const auto& def : all) {
    offsets_.push_back(total);
    total += def.instances();
  }
  words_.assign(total, 0);
  resetAll();
}

void ParameterStore::resetAll() {
  auto all = serviceCatalogue();
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (unsigned inst = 1; inst <= all[i].instances(); ++inst) {
      words_[offsets_[i] + inst - 1] = toWord(all[i], instanceDefault(all[i], inst));
    }
  }
}

void ParameterStore::resetClass(ParClass cls) {
  auto all = serviceCatalogue();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].parClass() != cls) continue;
    for (unsigned inst = 1; inst <= all[i].instances(); ++inst) {
      words_[offsets_[i] + inst - 1] = toWord(all[i], instanceDefault(all[i], inst));
    }
  }
}

std::uint32_t ParameterStore::toWord(const ParDef& def, double value) {
  if (def.type == ParType::Float) return std::bit_cast<std::uint32_t>(static_cast<float>(value));
  double r = std::nearbyint(value);
  // Clamped first, because converting a double outside the int32 range is undefined behaviour.
  if (r > 2147483647.0) r = 2147483647.0;
  if (r < -2147483648.0) r = -2147483648.0;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(r));
}

double ParameterStore::fromWord(const ParDef& def, std::uint32_t word) {
  if (def.type == ParType::Float) return std::bit_cast<float>(word);
  return static_cast<std::int32_t>(word);
}

// defOut is set before the instance is checked, so a caller can tell an unknown id (no definition)
// from a bad instance (definition set, null result).
const std::uint32_t* ParameterStore::slot(std::uint32_t id, unsigned instance, const ParDef** defOut) const {
  const ParDef* def = findServiceParameter(id);
  if (defOut) *defOut = def;
  if (!def || instance < 1 || instance > def->instances()) return nullptr;
  // The entry's position in the catalogue is also its index in offsets_, so the lookup must return
  // a pointer into that same array.
  std::size_t index = static_cast<std::size_t>(def - serviceCatalogue().data());
  return &words_[offsets_[index] + instance - 1];
}

std::uint32_t* ParameterStore::slot(std::uint32_t id, unsigned instance, const ParDef** defOut) {
  return const_cast<std::uint32_t*>(std::as_const(*this).slot(id, instance, defOut));
}

ParStatus ParameterStore::read(std::uint32_t id, unsigned instance, std::uint32_t& word) const {
  const ParDef* def = nullptr;
  const std::uint32_t* s = slot(id, instance, &def);
  if (!def) return ParStatus::UnknownId;
  if (!s) return ParStatus::BadInstance;
  word = *s;
  return ParStatus::Ok;
}

ParStatus ParameterStore::check(const ParDef& def, unsigned instance, std::uint32_t word) {
  if (instance < 1 || instance > def.instances()) return ParStatus::BadInstance;
  if (def.type == ParType::Float) {
    float v = std::bit_cast<float>(word);
    // NaN fails both comparisons and needs its own test. The limits are narrowed to float because
    // the float nearest to 0.1 is slightly above the double 0.1 and would otherwise miss a maximum
    // of 0.1.
    if (std::isnan(v) || v < static_cast<float>(def.min) || v > static_cast<float>(def.max)) {
      return ParStatus::OutOfRange;
    }
  } else {
    double v = static_cast<std::int32_t>(word);
    if (v < def.min || v > def.max) return ParStatus::OutOfRange;
  }
  return ParStatus::Ok;
}

// The word is stored only after every check has passed, so a refused write leaves the old value in
// place.
ParStatus ParameterStore::write(std::uint32_t id, unsigned instance, std::uint32_t word) {
  const ParDef* def = nullptr;
  std::uint32_t* s = slot(id, instance, &def);
  if (!def) return ParStatus::UnknownId;
  if (!s) return ParStatus::BadInstance;
  if (!def->writable()) return ParStatus::NotWritable;
  ParStatus st = check(*def, instance, word);
  if (st != ParStatus::Ok) return st;
  *s = word;
  return ParStatus::Ok;
}

double ParameterStore::get(std::uint32_t id, unsigned instance) const {
  const ParDef* def = nullptr;
  const std::uint32_t* s = slot(id, instance, &def);
  return s ? fromWord(*def, *s) : 0.0;
}

std::int32_t ParameterStore::getInt(std::uint32_t id, unsigned instance) const {
  return static_cast<std::int32_t>(std::lround(get(id, instance)));
}

void ParameterStore::set(std::uint32_t id, unsigned instance, double value) {
  const ParDef* def = nullptr;
  if (std::uint32_t* s = slot(id, instance, &def)) *s = toWord(*def, value);
}

// The bits go in unconverted, so the caller must already have encoded them for the parameter's
// type.
void ParameterStore::setWord(std::uint32_t id, unsigned instance, std::uint32_t word) {
  if (std::uint32_t* s = slot(id, instance)) *s = word;
}

std::uint32_t ParameterStore::word(std::uint32_t id, unsigned instance) const {
  const std::uint32_t* s = slot(id, instance);
  return s ? *s : 0;
}

}  // namespace vkc::sim
