// Identification, version, branch, unique identifier and the serial speed change.
#include <algorithm>
#include <array>

#include "sim/dispatcher.h"

namespace vkc::sim {
namespace {

// A speed must equal one of these entries exactly; 19201 is refused, not rounded to the nearest.
constexpr std::array<std::uint32_t, 10> kSpeeds = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 500000, 921600, 1000000};

}  // namespace

void registerIdentityModule(Dispatcher& d) {
  d.add("?IF", "identity", [](RequestContext& ctx, const Request&) { return Answer::reply(ctx.device.identity().ident); });
  d.add("?VI", "identity", [](RequestContext& ctx, const Request&) {
    const auto& id = ctx.device.identity();
    return Answer::reply(hex4(id.version) + hex4(id.build));
  });
  d.add("?BI", "identity", [](RequestContext& ctx, const Request&) {
    return Answer::reply(hex4(ctx.device.identity().branchId));
  });
  // The payload includes the command itself, so a size of three means that nothing follows it. The
  // answer joins the identifier's words in their stored order.
  d.add("?ID", "identity", [](RequestContext& ctx, const Request& r) {
    if (r.payload.size() != 3) return Answer::error(err::kFormat);
    std::string out;
    for (auto w : ctx.device.identity().uniqueId) out += hex4(w);
    return Answer::reply(out);
  });
  // The size is tested first because HexToUl gets a bare pointer and relies on eight digits after
  // "CS". A refused speed returns before setSerialSpeed, so the request changes nothing.
  d.add("CS", "identity", [](RequestContext& ctx, const Request& r) {
    if (r.payload.size() != 10 || !isHexField(r.payload.substr(2))) return Answer::error(err::kFormat);
    std::uint32_t speed = HexToUl(r.payload.data() + 2);
    if (std::find(kSpeeds.begin(), kSpeeds.end(), speed) == kSpeeds.end()) return Answer::error(err::kOutOfRange);
    ctx.device.setSerialSpeed(speed);
    return Answer::ack();
  });
}

}  // namespace vkc::sim
