/*
 * Keeps parameter limits in a fixed array that is searched from the front by ID and instance.
 * PAR_ReadLimitAndStore asks the controller and hands the answer to PAR_LimitStoreSaveNewLimit;
 * PAR_LimitStoreGetLimit then answers from the array without using the link.
 */
#include "params/limits_store.h"

#include "controls/dialogs.h"
#include "params/parameter_access.h"

namespace vkc {

void ParLimitsStore::PAR_LimitStoreInitialize() {
  for (sParLimitsStore& record : ParLimitsStore_) record.ParID = 0;
}

void ParLimitsStore::PAR_LimitStoreSaveNewLimit(std::uint32_t ParID, std::uint8_t Inst, const sParLimits& Limit) {
  bool found = false;
  // Both ID and instance must match, so two instances of one parameter take two records.
  for (sParLimitsStore& record : ParLimitsStore_) {
    if (record.ParID == ParID && record.Inst == Inst) {
      record.Limit = Limit;
      found = true;
      break;
    }
  }
  if (!found && LimitStoreCtr_ < kCapacity) {
    sParLimitsStore& record = ParLimitsStore_[static_cast<std::size_t>(LimitStoreCtr_)];
    record.ParID = ParID;
    record.Inst = Inst;
    record.Limit = Limit;
    ++LimitStoreCtr_;
  }
  if (LimitStoreCtr_ == kCapacity) {
    dialogs_.showMessage({QStringLiteral("Read Configuration Error"), QStringLiteral("Error"), MessageButtons::OK,
                          MessageIcon::Error, {}});
  }
}

sParLimits ParLimitsStore::PAR_LimitStoreGetLimit(std::uint32_t ParID, std::uint8_t Inst) const {
  for (const sParLimitsStore& record : ParLimitsStore_) {
    if (record.ParID == ParID && record.Inst == Inst) return record.Limit;
  }
  return {};
}

void ParLimitsStore::PAR_ReadLimitAndStore(ParameterAccess& access, std::uint32_t ParID, std::uint8_t Inst) {
  // A failed read is stored like any other and replaces limits read earlier.
  PAR_LimitStoreSaveNewLimit(ParID, Inst, access.PAR_GetLimit(ParID, Inst));
}

}  // namespace vkc
