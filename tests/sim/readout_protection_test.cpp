// Read-out protection ("?JT") and the unique identifier ("?ID").
#include <gtest/gtest.h>

#include <vector>

#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

std::string level(SimFixture& f) { return f.ask("?JT00").data; }
// Asks for a new level and returns the answer data: "01" if the request was accepted, "00" if it
// was refused. A refusal is thus ordinary data and not a "+" error.
std::string setLevel(SimFixture& f, std::uint32_t level, std::uint32_t code = kDefaultRdpCode) {
  return f.ask("?JT01" + hex8(code) + hex2(level)).data;
}

TEST(SimReadoutProtection, ReadAndChangeWithTheCode) {
  SimFixture f;
  EXPECT_EQ(level(f), "00");
  EXPECT_EQ(setLevel(f, 1), "01");
  EXPECT_EQ(level(f), "01");
  EXPECT_EQ(setLevel(f, 1), "01");  // the level it has
  EXPECT_EQ(setLevel(f, 0), "01");
  EXPECT_EQ(level(f), "00");

  f.sim.device().identity().rdpCode = 0x12345678;
  // The device now expects another code, so the default one that setLevel() sends is refused until
  // the matching code is given.
  EXPECT_EQ(setLevel(f, 1), "00");
  EXPECT_EQ(setLevel(f, 1, 0x12345678), "01");
  // Kept over a reboot, like the chip's option bytes.
  f.send("RS");
  f.sim.advance(std::chrono::milliseconds(3000));
  EXPECT_EQ(level(f), "01");
}

TEST(SimReadoutProtection, RefusedChangesLeaveTheLevel) {
  struct Case {
    const char* name;
    std::uint8_t from;
    std::uint32_t to;
    std::uint32_t code;
  } cases[] = {
      {"wrong code", 0, 1, kDefaultRdpCode ^ 1},
      {"level 3", 0, 3, kDefaultRdpCode},
      {"level 255", 1, 255, kDefaultRdpCode},
      {"away from level 2", 2, 0, kDefaultRdpCode},
      {"level 2 to 1", 2, 1, kDefaultRdpCode},
  };
  for (const auto& c : cases) {
    SimFixture f;
    // The starting level is written straight into the device, since level 2 cannot be left again
    // through the protocol.
    f.sim.device().identity().rdpLevel = c.from;
    EXPECT_EQ(setLevel(f, c.to, c.code), "00") << c.name;
    // A refusal could still have changed something, so the level is read back and compared with
    // the one the case began with.
    EXPECT_EQ(level(f), hex2(c.from)) << c.name;
  }
  SimFixture f;
  f.sim.device().identity().rdpLevel = 2;
  // Asking for level 2 while at level 2 is no change and is accepted, although a move away from it
  // is refused.
  EXPECT_EQ(setLevel(f, 2), "01");
}

TEST(SimReadoutProtection, MalformedRequestsAreRefused) {
  SimFixture f;
  const std::string code = hex8(kDefaultRdpCode);
  // "?JT01" needs eight digits of code and exactly two of level, so a missing level, a third digit
  // and an X are all format errors. They give 04, not the "00" of a well-formed request that is
  // turned down.
  for (const std::string& payload : std::vector<std::string>{"?JT", "?JT0", "?JT000", "?JT02", "?JT0G", "?JT01", "?JT01" + code,
                                                             "?JT01" + code + "011", "?JT01" + code + "0X"}) {
    EXPECT_EQ(f.ask(payload).data, "+04") << payload;
  }
  EXPECT_EQ(level(f), "00");
  // The tool asks on its service channel; the control channel answers the same.
  EXPECT_EQ(f.ask("?JT00", 0, 1, '#').data, "00");
}

TEST(SimUniqueId, AnsweredOnBothChannelsAndRefusedWhenMalformed) {
  SimFixture f;
  f.sim.setUniqueId({0x0001, 0x0A0B, 0x00FF, 0x1234, 0xABCD, 0x0000});
  EXPECT_EQ(f.ask("?ID").data, "00010A0B00FF1234ABCD0000");
  EXPECT_EQ(f.ask("?ID", 0, 1, '#').data, "00010A0B00FF1234ABCD0000");
  // The query takes no argument, so even one extra digit makes it malformed.
  EXPECT_EQ(f.ask("?ID0").data, "+04");
}

}  // namespace
}  // namespace vkc::sim::test
