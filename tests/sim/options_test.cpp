// Command-line options of the simulated hardware: parsed values, refused values, and the help.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "sim/controller.h"
#include "sim/options.h"

namespace vkc::sim::test {
namespace {

// Checks how command-line arguments become simulator options and how the time scale acts on a
// running controller. parseOptions returns the options together with an error text, which is empty
// on success and otherwise contains the name of the refused option. Hardware and identity options
// are optionals, so tests check error before they dereference them. The last test also builds
// controllers that follow the real clock, so its bounds must hold on a slow machine.
TEST(SimHardwareOptions, ParseAndAppearInTheHelp) {
  auto r = parseOptions({"--device-type", "4412", "--hardware-version", "2.99", "--flash-busy-time", "1500",
                         "--serial-number", "4712"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(*r.options.deviceType, 4412);
  EXPECT_EQ(*r.options.serialNumber, 4712u);
  // The version is held in hundredths: 2.99 becomes 299.
  EXPECT_EQ(*r.options.hardwareVersion, 299);
  EXPECT_EQ(*r.options.flashBusyMs, 1500u);
  EXPECT_FALSE(parseOptions({}).options.deviceType.has_value());
  for (const char* opt : {"--device-type", "--hardware-version", "--flash-busy-time", "--serial-number"}) {
    EXPECT_NE(usageText().find(opt), std::string::npos) << opt;
  }
}

TEST(SimHardwareOptions, BadValuesAreRefusedWithTheirName) {
  // Several values sit just past a limit: 65536 is one more than 16 bits hold, and 2147483648 is
  // one more than the largest signed 32-bit number. One row has no value at all.
  const std::vector<std::vector<std::string>> bad = {
      {"--device-type", "65536"}, {"--device-type", "-1"},        {"--device-type", "x"},
      {"--device-type"},          {"--hardware-version", "abc"},  {"--hardware-version", "700"},
      {"--flash-busy-time", "1.5"}, {"--flash-busy-time", "600001"}, {"--serial-number", "-1"},
      {"--serial-number", "2147483648"},
  };
  for (const auto& args : bad) {
    auto r = parseOptions(args);
    // The message must not read args[1] for the row that consists of the option name alone.
    EXPECT_NE(r.error.find(args[0]), std::string::npos) << args[0] << " " << (args.size() > 1 ? args[1] : "");
  }
}

TEST(SimIdentityOptions, UniqueIdAndReadoutProtection) {
  auto r = parseOptions({"--unique-id", "0001-0A0B-00ff-1234-ABCD-0000", "--rdp-level", "2", "--rdp-code", "0xC0DE0001"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(*r.options.uniqueId, (std::array<std::uint16_t, 6>{0x0001, 0x0A0B, 0x00FF, 0x1234, 0xABCD, 0x0000}));
  EXPECT_EQ(*r.options.rdpLevel, 2);
  EXPECT_EQ(*r.options.rdpCode, 0xC0DE0001u);
  // The dashes may be left out: 24 hex digits in a row give the same six words.
  EXPECT_EQ(*parseOptions({"--unique-id", "00010A0B00FF1234ABCD0000"}).options.uniqueId,
            (std::array<std::uint16_t, 6>{0x0001, 0x0A0B, 0x00FF, 0x1234, 0xABCD, 0x0000}));
  EXPECT_EQ(*parseOptions({"--rdp-code", "5244504C"}).options.rdpCode, 0x5244504Cu);
  for (const char* opt : {"--unique-id", "--rdp-level", "--rdp-code"}) {
    EXPECT_NE(usageText().find(opt), std::string::npos) << opt;
  }
  // The ids fail for a missing group, a digit that is not hex, a wrong separator and a 25th digit.
  // The code 123456789 has nine hex digits, more than 32 bits hold.
  const std::vector<std::vector<std::string>> bad = {
      {"--unique-id", "0001-0A0B-00FF-1234-ABCD"},  {"--unique-id", "0001-0A0B-00FF-1234-ABCD-000G"},
      {"--unique-id", "0001:0A0B:00FF:1234:ABCD:0000"}, {"--unique-id", "00010A0B00FF1234ABCD00000"},
      {"--rdp-level", "3"},  {"--rdp-code", "123456789"}, {"--rdp-code", "0x"}, {"--rdp-code", "xyz"},
  };
  for (const auto& args : bad) EXPECT_NE(parseOptions(args).error.find(args[0]), std::string::npos) << args[1];
}

// Tests that would wait for the thermal model run the device's clock faster.
TEST(SimTimeScale, TheDeviceClockRunsFasterAndWaitsShrinkWithIt) {
  EXPECT_EQ(parseOptions({}).options.timeScale, 1.0);
  EXPECT_EQ(parseOptions({"--time-scale", "12.5"}).options.timeScale, 12.5);
  EXPECT_NE(usageText().find("--time-scale"), std::string::npos);
  // "nan" needs its own case because every ordered comparison with it is false, so a check for too
  // small or too large would let it through.
  for (const char* bad : {"0.5", "0", "-3", "1001", "nan", "inf", "x", ""}) {
    EXPECT_NE(parseOptions({"--time-scale", bad}).error.find("--time-scale"), std::string::npos) << bad;
  }
  EXPECT_NE(parseOptions({"--time-scale"}).error.find("--time-scale"), std::string::npos);

  using namespace std::chrono_literals;
  Controller fast({.timeScale = 50.0});
  std::this_thread::sleep_for(20ms);
  // sleep_for waits at least 20 ms, and 20 ms * 50 is 1 s of device time, so a slow machine can
  // only make the value larger.
  EXPECT_GE(fast.now(), SimTime(1s));
  // A reply due one device second from now is out within a fiftieth of it.
  EXPECT_LE(fast.wallTimeUntil(fast.now() + SimTime(1s)), 20ms);
  // A time already past gives zero and not a negative wait.
  EXPECT_EQ(fast.wallTimeUntil(fast.now() - SimTime(1ms)), 0us);
  Controller normal;
  // The clock moves on between the two now() calls, so slightly less than 1 s is left; the bound
  // allows 100 ms for that.
  EXPECT_GT(normal.wallTimeUntil(normal.now() + SimTime(1s)), 900ms);
}

}  // namespace
}  // namespace vkc::sim::test
