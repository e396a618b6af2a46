// ZrCom-numbered values: "?VR", "VS", "?VL", "?VM".
#include "sim/modules/parameter_access.h"

namespace vkc::sim {
namespace {

// "?VR", "?VL" and "?VM" share their request, the prefix (3), ZrCom ID (4) and instance (2), and
// refuse a malformed one or an unknown ID alike; `answer` gets the named value and instance.
template <class Answerer>
Handler zrComQuery(Answerer answer) {
  return [answer](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() != 9 || !isHexField(p.substr(3))) return Answer::error(err::kFormat);
    const ZrComDef* z = findZrComParameter(static_cast<std::uint16_t>(HexToUi(p.data() + 3)));
    if (!z) return Answer::error(err::kUnknownParameter);
    return answer(ctx, *z, HexToUc(p.data() + 7));
  };
}

}  // namespace

void registerZrComModule(Dispatcher& d) {
  d.add("?VR", "zrcom", zrComQuery([](RequestContext& ctx, const ZrComDef& z, unsigned inst) {
    std::uint32_t word = 0;
    ParStatus st = ctx.device.parameters().read(z.serviceId, inst, word);
    return st == ParStatus::Ok ? Answer::reply(hex8(word)) : Answer::error(errorFor(st));
  }));
  d.add("VS", "zrcom", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() != 16 || !isHexField(p.substr(2))) return Answer::error(err::kFormat);
    const ZrComDef* z = findZrComParameter(static_cast<std::uint16_t>(HexToUi(p.data() + 2)));
    if (!z) return Answer::error(err::kUnknownParameter);
    ParStatus st = writeParameter(ctx.device, z->serviceId, HexToUc(p.data() + 6), HexToUl(p.data() + 8));
    return st == ParStatus::Ok ? Answer::ack() : Answer::error(errorFor(st));
  });
  d.add("?VL", "zrcom", zrComQuery([](RequestContext&, const ZrComDef& z, unsigned inst) {
    const ParDef* def = findServiceParameter(z.serviceId);
    if (inst < 1 || inst > def->instances()) return Answer::error(err::kBadInstance);
    return Answer::reply(limitsReply(*def));
  }));
  // Metadata: type (2), access (2: 01 read-only, 03 read-write), instance count (2),
  // minimum (8), maximum (8), default (8), value (8) -- the value at characters 30 to 37.
  d.add("?VM", "zrcom", zrComQuery([](RequestContext& ctx, const ZrComDef& z, unsigned inst) {
    const ParDef* def = findServiceParameter(z.serviceId);
    std::uint32_t word = 0;
    ParStatus st = ctx.device.parameters().read(z.serviceId, inst, word);
    if (st != ParStatus::Ok) return Answer::error(errorFor(st));
    std::string out = hex2(static_cast<std::uint8_t>(def->type)) + hex2(def->writable() ? 3 : 1) +
                      hex2(def->instances()) + hex8(ParameterStore::toWord(*def, def->min)) +
                      hex8(ParameterStore::toWord(*def, def->max)) +
                      hex8(ParameterStore::toWord(*def, instanceDefault(*def, inst))) + hex8(word);
    return Answer::reply(std::move(out));
  }));
}

}  // namespace vkc::sim
