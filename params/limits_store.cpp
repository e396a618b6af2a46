#include "params/limits_store.h"

#include "controls/dialogs.h"
#include "params/parameter_access.h"

namespace vkc {

void ParLimitsStore::PAR_LimitStoreInitialize() {
  for (sParLimitsStore& record : ParLimitsStore_) record.ParID = 0;
  recordOf_.clear();
}

const sParLimitsStore* ParLimitsStore::find(std::uint32_t ParID, std::uint8_t Inst) const {
  if (ParID == 0) {
    // Only records below the count were ever written; those above still hold no key.
    for (std::int32_t i = 0; i < LimitStoreCtr_; ++i) {
      const sParLimitsStore& record = ParLimitsStore_[static_cast<std::size_t>(i)];
      if (record.ParID == 0 && record.Inst == Inst) return &record;
    }
    return nullptr;
  }
  const auto found = recordOf_.find(key(ParID, Inst));
  return found == recordOf_.end() ? nullptr : &ParLimitsStore_[found->second];
}

void ParLimitsStore::PAR_LimitStoreSaveNewLimit(std::uint32_t ParID, std::uint8_t Inst, const sParLimits& Limit) {
  if (const sParLimitsStore* stored = find(ParID, Inst)) {
    ParLimitsStore_[static_cast<std::size_t>(stored - ParLimitsStore_.data())].Limit = Limit;
  } else if (LimitStoreCtr_ < kCapacity) {
    const auto index = static_cast<std::size_t>(LimitStoreCtr_);
    sParLimitsStore& record = ParLimitsStore_[index];
    record.ParID = ParID;
    record.Inst = Inst;
    record.Limit = Limit;
    if (ParID != 0) recordOf_.emplace(key(ParID, Inst), index);
    ++LimitStoreCtr_;
  }
  if (LimitStoreCtr_ == kCapacity) {
    dialogs_.showMessage({QStringLiteral("Read Configuration Error"), QStringLiteral("Error"), MessageButtons::OK,
                          MessageIcon::Error, {}});
  }
}

sParLimits ParLimitsStore::PAR_LimitStoreGetLimit(std::uint32_t ParID, std::uint8_t Inst) const {
  const sParLimitsStore* stored = find(ParID, Inst);
  return stored ? stored->Limit : sParLimits{};
}

void ParLimitsStore::PAR_ReadLimitAndStore(ParameterAccess& access, std::uint32_t ParID, std::uint8_t Inst) {
  // A failed read is stored like any other and replaces limits read earlier.
  PAR_LimitStoreSaveNewLimit(ParID, Inst, access.PAR_GetLimit(ParID, Inst));
}

}  // namespace vkc
