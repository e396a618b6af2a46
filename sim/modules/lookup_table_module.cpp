// Lookup tables: "?LT1" pages and the "?LT2" check. Start, cancel and the executor's status
// are ZrCom values (52000 to 52012) of the ZrCom module.
#include <array>

#include "sim/dispatcher.h"

namespace vkc::sim {

void registerLookupTableModule(Dispatcher& d) {
  // "?LT1", page number (8), the page's 256 bytes (512); "?LT2". Answer: one digit.
  d.add("?LT", "lookup-tables", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    constexpr std::size_t kPageBytes = LookupTableMemory::kPageBytes;
    if (p == "?LT2") return Answer::reply(std::string(1, ctx.device.lookupTables().check(ctx.device)));
    if (p.size() != 12 + 2 * kPageBytes || p[3] != '1' || !isHexField(p.substr(4))) return Answer::error(err::kFormat);
    const std::uint32_t page = HexToUl(p.data() + 4);
    if (page >= LookupTableMemory::kPages) return Answer::error(err::kOutOfRange);
    std::array<std::uint8_t, kPageBytes> bytes{};
    HexToUcArray(p.data() + 12, bytes.data(), bytes.size());
    return Answer::reply(std::string(1, ctx.device.lookupTables().page(ctx.device, page, bytes)));
  });
}

}  // namespace vkc::sim
