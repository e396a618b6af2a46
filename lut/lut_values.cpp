/*
 * Carries signed executor values over the unsigned parameter access by casting both ways, so -1
 * travels as 0xFFFFFFFF and comes back as -1.
 */
#include "lut/lut_values.h"

#include "params/parameter_access.h"

namespace vkc {

std::int32_t LUT_ReadInt(ParameterAccess& access, std::int32_t zrId, std::int32_t inst) {
  std::uint32_t value = 0;
  access.ZR_ValueGet(static_cast<std::uint16_t>(zrId), static_cast<std::uint8_t>(inst), value);
  return static_cast<std::int32_t>(value);
}

bool LUT_WriteInt(ParameterAccess& access, std::int32_t zrId, std::int32_t inst, std::int32_t value) {
  return access.ZR_ValueSet(static_cast<std::uint16_t>(zrId), static_cast<std::uint8_t>(inst),
                            static_cast<std::uint32_t>(value));
}

}  // namespace vkc
