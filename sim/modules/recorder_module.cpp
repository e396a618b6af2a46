// The recorder: "?RS" reads the position or the samples of one channel; the record mode and
// record id are ZrCom values written with "VS" and read with "?VR".
#include "sim/dispatcher.h"

namespace vkc::sim {
namespace {

std::uint32_t* recorderSetting(Recorder& recorder, std::uint16_t zrId) {
  if (zrId == kRecordModeZrId) return &recorder.recordMode;
  if (zrId == kRecordIdZrId) return &recorder.recordId;
  return nullptr;
}

// "VS"/"?VR" with one of the two settings: claimed by their longer prefix, so the
// generic ZrCom module never sees them.
void addSetting(Dispatcher& d, std::uint16_t zrId) {
  const std::string id = hex4(zrId);
  d.add("VS" + id, "recorder", [zrId](RequestContext& ctx, const Request& r) {
    const std::string_view p = r.payload;
    if (p.size() != 16 || !isHexField(p.substr(2))) return Answer::error(err::kFormat);
    if (HexToUc(p.data() + 6) != 1) return Answer::error(err::kBadInstance);
    *recorderSetting(ctx.device.recorder(), zrId) = HexToUl(p.data() + 8);
    return Answer::ack();
  });
  d.add("?VR" + id, "recorder", [zrId](RequestContext& ctx, const Request& r) {
    const std::string_view p = r.payload;
    if (p.size() != 9 || !isHexField(p.substr(3))) return Answer::error(err::kFormat);
    if (HexToUc(p.data() + 7) != 1) return Answer::error(err::kBadInstance);
    return Answer::reply(hex8(*recorderSetting(ctx.device.recorder(), zrId)));
  });
}

}  // namespace

void registerRecorderModule(Dispatcher& d) {
  // "?RS", CC56, channel (2), mode 00: the position (4).
  // "?RS", CC56, channel (2), mode 01, from (4), count (4): next (4), more (2), n (4), n floats (8 each).
  d.add("?RS", "recorder", [](RequestContext& ctx, const Request& r) {
    const std::string_view p = r.payload;
    if ((p.size() != 11 && p.size() != 19) || !isHexField(p.substr(3))) return Answer::error(err::kFormat);
    if (HexToUi(p.data() + 3) != kRecorderZrId) return Answer::error(err::kUnknownParameter);
    const unsigned channel = HexToUc(p.data() + 7);
    if (channel < 1 || channel > Recorder::kChannels) return Answer::error(err::kBadInstance);
    const unsigned mode = HexToUc(p.data() + 9);
    Recorder& recorder = ctx.device.recorder();
    if (mode == 0 && p.size() == 11) return Answer::reply(hex4(recorder.position()));
    if (mode != 1 || p.size() != 19) return Answer::error(err::kFormat);
    const auto chunk = recorder.read(channel, static_cast<std::uint16_t>(HexToUi(p.data() + 11)), HexToUi(p.data() + 15));
    std::string out = hex4(chunk.next) + hex2(chunk.more ? 1 : 0) + hex4(static_cast<std::uint16_t>(chunk.values.size()));
    char buf[8];
    for (float v : chunk.values) {
      AddFloatHex(buf, v);
      out.append(buf, 8);
    }
    return Answer::reply(std::move(out));
  });
  addSetting(d, kRecordModeZrId);
  addSetting(d, kRecordIdZrId);
}

}  // namespace vkc::sim
