// Service parameters: "?PR", "PS", "?PL", "?PX".
#include "sim/modules/parameter_access.h"

namespace vkc::sim {

// Callers test for Ok before they ask for a code, so the 0 is not sent as an error. The switch has
// no default on purpose of coverage: a status without a case drops out to the general error.
std::uint8_t errorFor(ParStatus status) {
  switch (status) {
    case ParStatus::Ok: return 0;
    case ParStatus::UnknownId: return err::kUnknownParameter;
    case ParStatus::BadInstance: return err::kBadInstance;
    case ParStatus::OutOfRange: return err::kOutOfRange;
    case ParStatus::NotWritable: return err::kNotWritable;
  }
  return err::kGeneral;
}

// Both limits go through the same word encoding as a value of this parameter, so the answer has 2
// + 8 + 8 = 18 characters.
std::string limitsReply(const ParDef& def) {
  return hex2(static_cast<std::uint8_t>(def.type)) + hex8(ParameterStore::toWord(def, def.min)) +
         hex8(ParameterStore::toWord(def, def.max));
}

ParStatus writeParameter(Device& device, std::uint32_t id, unsigned instance, std::uint32_t word) {
  ParStatus st = device.parameters().write(id, instance, word);
  // A refused write must leave here, before any side effect: a rejected trigger value may neither
  // start a self test nor mark the flash busy.
  if (st != ParStatus::Ok) return st;
  // The pointer is used without a null check, relying on the Ok above: an id the store accepts has
  // to be in the service table too.
  const ParDef* def = findServiceParameter(id);
  const double value = ParameterStore::fromWord(*def, word);
  if (id == pid::kSelfTestTrigger && value == 1) device.model().startSelfTest(instance);
  if (id == pid::kSinkFilterReset && value == 1) device.model().startSinkFilterReset();
  // Triggers get no exemption: whatever is not of class Live marks the flash busy, after the
  // actions above have started.
  if (def->parClass() != ParClass::Live) device.model().markFlashBusy();
  return ParStatus::Ok;
}

void registerParameterModule(Dispatcher& d) {
  // "?PR", ID (8), instance (2)
  d.add("?PR", "parameters", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() != 13 || !isHexField(p.substr(3))) return Answer::error(err::kFormat);
    std::uint32_t word = 0;
    ParStatus st = ctx.device.parameters().read(HexToUl(p.data() + 3), HexToUc(p.data() + 11), word);
    return st == ParStatus::Ok ? Answer::reply(hex8(word)) : Answer::error(errorFor(st));
  });
  // "PS", ID (8), instance (2), value (8)
  d.add("PS", "parameters", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() != 20 || !isHexField(p.substr(2))) return Answer::error(err::kFormat);
    ParStatus st = writeParameter(ctx.device, HexToUl(p.data() + 2), HexToUc(p.data() + 10), HexToUl(p.data() + 12));
    return st == ParStatus::Ok ? Answer::ack() : Answer::error(errorFor(st));
  });
  // "?PL", ID (8), instance (2)
  d.add("?PL", "parameters", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() != 13 || !isHexField(p.substr(3))) return Answer::error(err::kFormat);
    const ParDef* def = findServiceParameter(HexToUl(p.data() + 3));
    if (!def) return Answer::error(err::kUnknownParameter);
    unsigned inst = HexToUc(p.data() + 11);
    // Instances count from 1, so 0 is refused like one past the last.
    if (inst < 1 || inst > def->instances()) return Answer::error(err::kBadInstance);
    (void)ctx;
    return Answer::reply(limitsReply(*def));
  });
  // "?PX", count (2), count x (ID (8), instance (2)); at most 50 values
  d.add("?PX", "parameters", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() < 5 || !isHexField(p.substr(3))) return Answer::error(err::kFormat);
    unsigned count = HexToUc(p.data() + 3);
    // Two entries need 5 + 10 * 2 = 25 characters; any other length is refused before an entry is
    // read.
    if (count == 0 || count > 50 || p.size() != 5 + 10 * count) return Answer::error(err::kFormat);
    std::string out;
    out.reserve(8 * count);
    for (unsigned k = 0; k < count; ++k) {
      const char* f = p.data() + 5 + 10 * k;
      std::uint32_t word = 0;
      ParStatus st = ctx.device.parameters().read(HexToUl(f), HexToUc(f + 8), word);
      // One failing entry discards the values gathered so far, so an answer is complete or an
      // error.
      if (st != ParStatus::Ok) return Answer::error(errorFor(st));
      out += hex8(word);
    }
    return Answer::reply(std::move(out));
  });
}

}  // namespace vkc::sim
