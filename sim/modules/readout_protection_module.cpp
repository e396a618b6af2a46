// Read-out protection of the microcontroller: "?JT".
#include "sim/dispatcher.h"

namespace vkc::sim {
namespace {

constexpr std::uint8_t kHighestLevel = 2;

// A change is taken with the firmware's code, to a level 0 to 2, and never away from level
// 2, which cannot be undone on the real chip.
bool changeLevel(Identity& identity, std::uint32_t code, std::uint32_t level) {
  if (code != identity.rdpCode || level > kHighestLevel) return false;
  if (identity.rdpLevel == kHighestLevel && level != kHighestLevel) return false;
  identity.rdpLevel = static_cast<std::uint8_t>(level);
  return true;
}

}  // namespace

void registerReadoutProtectionModule(Dispatcher& d) {
  // "?JT00": the level (2). "?JT01", code (8), level (2): 01 taken, 00 refused.
  d.add("?JT", "readout protection", [](RequestContext& ctx, const Request& r) {
    const std::string_view p = r.payload;
    if (!isHexField(p.substr(3))) return Answer::error(err::kFormat);
    Identity& identity = ctx.device.identity();
    if (p == "?JT00") return Answer::reply(hex2(identity.rdpLevel));
    if (p.size() == 15 && p.substr(3, 2) == "01") {
      return Answer::reply(hex2(changeLevel(identity, HexToUl(p.data() + 5), HexToUc(p.data() + 13)) ? 1 : 0));
    }
    return Answer::error(err::kFormat);
  });
}

}  // namespace vkc::sim
