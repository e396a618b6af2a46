#pragma once
// The type and limits of every parameter instance the tool has asked for, kept for the whole
// run: the limits are read once per connection and every later sweep (the validation of
// every cycle included) looks them up here.

#include <array>
#include <cstdint>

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
  Dialogs& dialogs_;
  std::array<sParLimitsStore, kCapacity> ParLimitsStore_{};
  std::int32_t LimitStoreCtr_ = 0;
};

}  // namespace vkc
