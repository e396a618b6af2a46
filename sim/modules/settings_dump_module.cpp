// Single settings of a settings dump file: "?SD" and one sealed line.
#include <vector>

#include "link/crc32_words.h"
#include "sim/modules/parameter_access.h"

namespace vkc::sim {
namespace {

constexpr std::size_t kLineLength = 26;  // ID (8), instance (2), value (8), CRC (8)

// The seal of a line binds the setting to this firmware: identification, version and build.
std::uint32_t lineCrc(const Identity& identity, std::uint32_t id, std::uint32_t instance, std::uint32_t word) {
  std::vector<std::uint32_t> words = {id, instance, word};
  for (char c : identity.ident) words.push_back(static_cast<unsigned char>(c));
  words.push_back(identity.version);
  words.push_back(identity.build);
  return CRC32CalcOver(words);
}

}  // namespace

void registerSettingsDumpModule(Dispatcher& d) {
  // Answers "0" when the seal matches and the setting was taken, "1" when the line is not a
  // sealed line for this firmware (tampered, malformed, made for another version or build),
  // "2" when the seal matches but the device refuses the setting itself (unknown parameter or
  // instance, out of range, read-only), so a refused setting is never reported as taken.
  d.add("?SD", "settings dump", [](RequestContext& ctx, const Request& r) {
    const std::string_view line = r.payload.substr(3);
    if (line.size() != kLineLength || !isHexField(line)) return Answer::reply("1");
    const std::uint32_t id = HexToUl(line.data());
    const std::uint32_t instance = HexToUc(line.data() + 8);
    const std::uint32_t word = HexToUl(line.data() + 10);
    if (lineCrc(ctx.device.identity(), id, instance, word) != HexToUl(line.data() + 18)) return Answer::reply("1");
    return Answer::reply(writeParameter(ctx.device, id, instance, word) == ParStatus::Ok ? "0" : "2");
  });
}

}  // namespace vkc::sim
