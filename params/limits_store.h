#pragma once
// The type and limits of every parameter instance the tool has asked for, kept for the whole
// run: the limits are read once per connection and every later sweep (the validation of
// every cycle included) looks them up here.

#include <array>
#include <cstdint>
#include <unordered_map>

#include "params/par_limits.h"

namespace vkc {

class Dialogs;
class ParameterAccess;

struct sParLimitsStore {
  std::uint32_t ParID = 0;  // 0 marks a free record
  std::uint8_t Inst = 0;
  sParLimits Limit;
};

class ParLimitsStore {
 public:
  static constexpr int kCapacity = 1000;

  explicit ParLimitsStore(Dialogs& dialogs) : dialogs_(dialogs) {}

  // Marks every record free; the count of stored keys is kept.
  void PAR_LimitStoreInitialize();
  // Stores or replaces the limits of one key. A full store reports "Read Configuration Error".
  void PAR_LimitStoreSaveNewLimit(std::uint32_t ParID, std::uint8_t Inst, const sParLimits& Limit);
  // The stored limits, or Type 255 with Min and Max 0 when the key is not stored.
  sParLimits PAR_LimitStoreGetLimit(std::uint32_t ParID, std::uint8_t Inst) const;
  // Reads the limits from the controller and stores them, a failed read as Type 255.
  void PAR_ReadLimitAndStore(ParameterAccess& access, std::uint32_t ParID, std::uint8_t Inst);

  std::int32_t LimitStoreCtr() const { return LimitStoreCtr_; }

 private:
  // The record of a key, or nullptr. Every key in use (ParID not 0) is in `recordOf_`; a free
  // record has ParID 0, so ParID 0 is looked for by a scan as the records stand.
  const sParLimitsStore* find(std::uint32_t ParID, std::uint8_t Inst) const;
  static std::uint64_t key(std::uint32_t ParID, std::uint8_t Inst) { return (std::uint64_t{ParID} << 8) | Inst; }

  Dialogs& dialogs_;
  std::array<sParLimitsStore, kCapacity> ParLimitsStore_{};
  std::int32_t LimitStoreCtr_ = 0;
  // Every sweep (the validation in every cycle) looks up each row's key: a scan of the whole
  // store per row would cost hundreds of thousands of comparisons a cycle.
  std::unordered_map<std::uint64_t, std::size_t> recordOf_;
};

}  // namespace vkc
