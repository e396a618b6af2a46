// libFuzzer harness: the line check of a firmware file. Its verdict must match a plain
// reference (split at line feeds, line ends off as the download takes them off, each line
// empty or ":" and hex digits), and a file it passes must give only payloads the frame codec
// sends, so no byte of an accepted file can end a frame or start one on the wire.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "firmware/hex_payload.h"
#include "firmware/hex_record_check.h"
#include "link/frame_codec.h"
#include "tests/support/text_source.h"

namespace {

bool referenceIsRecord(std::string_view line) {
  if (line.empty()) return true;
  if (line[0] != ':' || line.size() < 2) return false;
  for (char c : line.substr(1)) {
    if (std::string_view("0123456789ABCDEFabcdef").find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::uint32_t> referenceBadLine(std::string_view text) {
  std::uint32_t number = 0;
  for (std::string_view line : vkc::test::linesWithoutEnds(text)) {
    ++number;
    if (!referenceIsRecord(line)) return number;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return -1;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  vkc::test::TextSource checked(text);
  const std::optional<std::uint32_t> bad = vkc::firstLineThatIsNoHexRecord(checked);
  if (bad != referenceBadLine(text)) __builtin_trap();
  if (bad) return 0;

  vkc::test::TextSource sent(text);
  vkc::HexPayloadBuilder builder;
  std::size_t payloads = 0;
  while (!builder.atEnd(sent)) {
    if (++payloads > size + 2) __builtin_trap();
    const vkc::DownloadPayload payload = builder.next(sent);
    const auto length = static_cast<std::uint32_t>(payload.text.size());
    if (!vkc::CheckRequestPayload(payload.text.data(), length).ok()) __builtin_trap();
  }
  return 0;
}
