// Single settings of a settings dump file ("?SD"): taken only when the line's seal matches
// this firmware's identification, version and build.
#include <gtest/gtest.h>

#include <vector>

#include "link/crc32_words.h"
#include "sim/catalogue.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

// A dump line as the tool makes it for a device with `ident`, `version` and `build`.
std::string dumpLine(std::uint32_t id, unsigned instance, std::uint32_t word, std::uint16_t version = 512,
                     std::uint16_t build = 53, std::string_view ident = kDefaultIdent) {
  std::vector<std::uint32_t> words = {id, instance, word};
  for (char c : ident) words.push_back(static_cast<unsigned char>(c));
  words.push_back(version);
  words.push_back(build);
  return hex8(id) + hex2(instance) + hex8(word) + hex8(CRC32CalcOver(words));
}

std::string sendLine(SimFixture& f, std::string_view line) {
  Reply r = f.ask("?SD" + std::string(line), 0, 0x1234, '#');
  return r.valid ? r.data : "no answer";
}

TEST(SimSettingsDump, ASealedLineForThisFirmwareIsTaken) {
  SimFixture f;
  // 1.5 as the target temperature of channel 1, sealed for 5.12 build 53 (worked out by hand).
  EXPECT_EQ(dumpLine(pid::kTargetTemp, 1, 0x3FC00000), "00020014013FC00000B77FCF41");
  EXPECT_EQ(sendLine(f, "00020014013FC00000B77FCF41"), "0");
  EXPECT_FLOAT_EQ(*f.sim.parameter(pid::kTargetTemp, 1), 1.5f);
  EXPECT_EQ(sendLine(f, dumpLine(pid::kInputMode, 2, 0)), "0");
  EXPECT_EQ(*f.sim.parameter(pid::kInputMode, 2), 0);
}

TEST(SimSettingsDump, EveryOtherLineIsRefusedAndChangesNothing) {
  const std::string good = dumpLine(pid::kTargetTemp, 1, 0x3FC00000);
  std::string tampered = good;
  tampered[17] = '1';  // the value, CRC kept
  std::string badSeal = good;
  badSeal[25] = badSeal[25] == '0' ? '1' : '0';
  struct Case {
    const char* name;
    std::string line;
    std::string answer;
  } cases[] = {
      {"value changed after sealing", tampered, "1"},
      {"seal changed", badSeal, "1"},
      {"made for another build", dumpLine(pid::kTargetTemp, 1, 0x3FC00000, 512, 54), "1"},
      {"made for another version", dumpLine(pid::kTargetTemp, 1, 0x3FC00000, 513, 53), "1"},
      {"made for another firmware", dumpLine(pid::kTargetTemp, 1, 0x3FC00000, 512, 53, "4471-VKC SW G02     "), "1"},
      {"too short", good.substr(0, 25), "1"},
      {"too long", good + "0", "1"},
      {"not hex", "0002001401 3FC00000" + good.substr(19), "1"},
      {"empty", "", "1"},
      // Sealed correctly, but the device itself refuses the setting.
      {"out of range", dumpLine(pid::kTargetTemp, 1, 0x447A0000), "2"},  // 1000.0
      {"no such instance", dumpLine(pid::kTargetTemp, 3, 0x3FC00000), "2"},
      {"read-only value", dumpLine(pid::kObjectTemp, 1, 0x3FC00000), "2"},
      {"unknown parameter", dumpLine(0x00990000, 1, 0), "2"},
  };
  for (const auto& c : cases) {
    SimFixture f;
    EXPECT_EQ(sendLine(f, c.line), c.answer) << c.name;
    EXPECT_FLOAT_EQ(*f.sim.parameter(pid::kTargetTemp, 1), 25.0f) << c.name;
  }
}

TEST(SimSettingsDump, TheSealFollowsTheDevicesOwnVersionAndBuild) {
  SimFixture f;
  f.sim.setVersion(515);
  f.sim.setBuild(7);
  EXPECT_EQ(sendLine(f, dumpLine(pid::kTargetTemp, 1, 0x3FC00000)), "1");
  EXPECT_EQ(sendLine(f, dumpLine(pid::kTargetTemp, 1, 0x3FC00000, 515, 7)), "0");
  EXPECT_FLOAT_EQ(*f.sim.parameter(pid::kTargetTemp, 1), 1.5f);
}

}  // namespace
}  // namespace vkc::sim::test
