// Reset and device status.
#include "sim/dispatcher.h"

namespace vkc::sim {

void registerSystemModule(Dispatcher& d) {
  d.add("RS", "system", [](RequestContext& ctx, const Request& r) {
    // The payload has to be exactly "RS"; trailing characters give a format error and no reboot.
    if (r.payload.size() != 2) return Answer::error(err::kFormat);
    ctx.device.requestReboot(ctx.now);
    return Answer::ack();
  });
  d.add("?DS", "system", [](RequestContext& ctx, const Request& r) {
    // Takes no arguments; the status goes out as two hexadecimal digits.
    if (r.payload.size() != 3) return Answer::error(err::kFormat);
    return Answer::reply(hex2(static_cast<std::uint8_t>(ctx.device.status())));
  });
}

}  // namespace vkc::sim
