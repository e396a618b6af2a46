// Bootloader: "?BC" commands and "?BS" download payloads.
#include "sim/dispatcher.h"

namespace vkc::sim {

void registerBootloaderModule(Dispatcher& d) {
  // "?BC", command number (8). Answer: the status flags (8).
  d.add("?BC", "bootloader", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() != 11 || !isHexField(p.substr(3))) return Answer::error(err::kFormat);
    const std::uint32_t number = HexToUl(p.data() + 3);
    Bootloader& bl = ctx.device.bootloader();
    const std::optional<std::uint32_t> flags = bl.command(number, r.sequence);
    if (!flags) return Answer::error(err::kOutOfRange);
    Answer a = Answer::reply(hex8(*flags));
    if (number == 2) a.delay = std::chrono::duration_cast<std::chrono::microseconds>(bl.settings().clearTime);
    // Installing takes the device away right after this answer; it comes back with the new version.
    if (number == 4 && bl.bootAccepted()) ctx.device.requestReboot(ctx.now);
    return a;
  });
  // "?BS", character count n (8), n line characters. Answer: the status flags (8).
  d.add("?BS", "bootloader", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() < 11 || !isHexField(p.substr(3, 8)) || HexToUl(p.data() + 3) != p.size() - 11) {
      return Answer::error(err::kFormat);
    }
    return Answer::reply(hex8(ctx.device.bootloader().download(p.substr(11), r.sequence)));
  });
}

}  // namespace vkc::sim
