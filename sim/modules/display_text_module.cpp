// Display texts: "?VB" and "VB" on ZrCom 6024 to 6026, lines 1 to 4.
#include "sim/dispatcher.h"

namespace vkc::sim {

void registerDisplayTextModule(Dispatcher& d) {
  // "?VB", ID (4), instance (2), byte offset (8), largest byte count (4).
  // Reply: byte count n (4), a continuation flag (2: 01 when more bytes follow), n bytes.
  d.add("?VB", "display-texts", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() != 21 || !isHexField(p.substr(3))) return Answer::error(err::kFormat);
    auto zr = static_cast<std::uint16_t>(HexToUi(p.data() + 3));
    unsigned line = HexToUc(p.data() + 7);
    std::uint32_t offset = HexToUl(p.data() + 9);
    std::uint32_t maxCount = HexToUi(p.data() + 17);
    if (zr < kDisplayTextFirstId || zr > kDisplayTextLastId) return Answer::error(err::kUnknownParameter);
    std::string* text = ctx.device.displayText(zr, line);
    if (!text) return Answer::error(err::kBadInstance);
    if (offset > text->size()) return Answer::error(err::kOutOfRange);
    std::size_t n = std::min<std::size_t>(maxCount, text->size() - offset);
    std::string out = hex4(static_cast<std::uint32_t>(n)) + (offset + n < text->size() ? "01" : "00");
    out.reserve(6 + 2 * n);
    for (std::size_t i = 0; i < n; ++i) out += hex2(static_cast<std::uint8_t>((*text)[offset + i]));
    return Answer::reply(std::move(out));
  });
  // "VB", ID (4), instance (2), byte offset (8), byte count n (4), a byte field (2), n bytes.
  d.add("VB", "display-texts", [](RequestContext& ctx, const Request& r) {
    auto p = r.payload;
    if (p.size() < 22 || !isHexField(p.substr(2))) return Answer::error(err::kFormat);
    auto zr = static_cast<std::uint16_t>(HexToUi(p.data() + 2));
    unsigned line = HexToUc(p.data() + 6);
    std::uint32_t offset = HexToUl(p.data() + 8);
    std::uint32_t n = HexToUi(p.data() + 16);
    if (p.size() != 22 + 2 * static_cast<std::size_t>(n)) return Answer::error(err::kFormat);
    if (zr < kDisplayTextFirstId || zr > kDisplayTextLastId) return Answer::error(err::kUnknownParameter);
    std::string* text = ctx.device.displayText(zr, line);
    if (!text) return Answer::error(err::kBadInstance);
    if (n == 0 || offset + n > kDisplayTextBytes || offset > text->size()) return Answer::error(err::kOutOfRange);
    std::string bytes(n, '\0');
    for (std::uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(HexToUc(p.data() + 22 + 2 * i));
    text->resize(offset);
    *text += bytes;
    ctx.device.model().markFlashBusy();
    return Answer::ack();
  });
}

}  // namespace vkc::sim
