#pragma once
// The lookup-table executor's values on the controller (ZrCom numbers; the instance is the
// channel) and the two helpers that read and write them on the service channel.

#include <cstdint>

namespace vkc {

class ParameterAccess;

namespace lutvalue {
inline constexpr std::int32_t kStart = 52000;        // write 1
inline constexpr std::int32_t kCancel = 52001;       // write 1
inline constexpr std::int32_t kStatus = 52002;       // executor status
inline constexpr std::int32_t kIndex = 52003;        // record being executed
inline constexpr std::int32_t kTableId = 52010;      // table ID to execute
inline constexpr std::int32_t kRepetitions = 52012;  // executions of the repetition field
}  // namespace lutvalue

// "?VR": the value as a signed integer; 0 when the query failed (the connection is then
// declared lost). Only the low 16 bits of the ID and the low 8 bits of the instance are sent.
std::int32_t LUT_ReadInt(ParameterAccess& access, std::int32_t zrId, std::int32_t inst);
// "VS": false when the controller acknowledged; true (and the connection declared lost) else.
bool LUT_WriteInt(ParameterAccess& access, std::int32_t zrId, std::int32_t inst, std::int32_t value);

}  // namespace vkc
