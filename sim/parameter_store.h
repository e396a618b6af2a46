#pragma once
// Values of every catalogue parameter and instance, as the device keeps them.

#include <cstdint>
#include <vector>

#include "sim/catalogue.h"

namespace vkc::sim {

// Outcome of a parameter access by the protocol; the request modules turn it into an
// error answer.
enum class ParStatus { Ok, UnknownId, BadInstance, OutOfRange, NotWritable };

class ParameterStore {
 public:
  ParameterStore();

  // Every value back to its catalogue default (a factory reset).
  void resetAll();
  // The values of one class back to their defaults (live values restart after a reboot).
  void resetClass(ParClass cls);

  // Protocol access: the value word of an instance (1-based).
  ParStatus read(std::uint32_t id, unsigned instance, std::uint32_t& word) const;
  // Protocol write: checks writability, limits (and NaN for floats).
  ParStatus write(std::uint32_t id, unsigned instance, std::uint32_t word);
  // Limits check only, for values the device applies itself.
  static ParStatus check(const ParDef& def, unsigned instance, std::uint32_t word);

  // Model and test access by value; no limit check. Unknown parameters read as 0.
  double get(std::uint32_t id, unsigned instance = 1) const;
  std::int32_t getInt(std::uint32_t id, unsigned instance = 1) const;
  void set(std::uint32_t id, unsigned instance, double value);
  void setWord(std::uint32_t id, unsigned instance, std::uint32_t word);
  std::uint32_t word(std::uint32_t id, unsigned instance = 1) const;

  static std::uint32_t toWord(const ParDef& def, double value);
  static double fromWord(const ParDef& def, std::uint32_t word);

 private:
  std::uint32_t* slot(std::uint32_t id, unsigned instance, const ParDef** def = nullptr);
  const std::uint32_t* slot(std::uint32_t id, unsigned instance, const ParDef** def = nullptr) const;

  std::vector<std::uint32_t> words_;
  std::vector<std::size_t> offsets_;  // first slot of each catalogue entry
};

}  // namespace vkc::sim
