// Command-line options of the simulated hardware: parsed values, refused values, and the help.
#include <gtest/gtest.h>

#include <array>

#include "sim/options.h"

namespace vkc::sim::test {
namespace {

TEST(SimHardwareOptions, ParseAndAppearInTheHelp) {
  auto r = parseOptions({"--device-type", "4412", "--hardware-version", "2.99", "--flash-busy-time", "1500",
                         "--serial-number", "4712"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(*r.options.deviceType, 4412);
  EXPECT_EQ(*r.options.serialNumber, 4712u);
  EXPECT_EQ(*r.options.hardwareVersion, 299);
  EXPECT_EQ(*r.options.flashBusyMs, 1500u);
  EXPECT_FALSE(parseOptions({}).options.deviceType.has_value());
  for (const char* opt : {"--device-type", "--hardware-version", "--flash-busy-time", "--serial-number"}) {
    EXPECT_NE(usageText().find(opt), std::string::npos) << opt;
  }
}

TEST(SimHardwareOptions, BadValuesAreRefusedWithTheirName) {
  const std::vector<std::vector<std::string>> bad = {
      {"--device-type", "65536"}, {"--device-type", "-1"},        {"--device-type", "x"},
      {"--device-type"},          {"--hardware-version", "abc"},  {"--hardware-version", "700"},
      {"--flash-busy-time", "1.5"}, {"--flash-busy-time", "600001"}, {"--serial-number", "-1"},
      {"--serial-number", "2147483648"},
  };
  for (const auto& args : bad) {
    auto r = parseOptions(args);
    EXPECT_NE(r.error.find(args[0]), std::string::npos) << args[0] << " " << (args.size() > 1 ? args[1] : "");
  }
}

TEST(SimIdentityOptions, UniqueIdAndReadoutProtection) {
  auto r = parseOptions({"--unique-id", "0001-0A0B-00ff-1234-ABCD-0000", "--rdp-level", "2", "--rdp-code", "0xC0DE0001"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(*r.options.uniqueId, (std::array<std::uint16_t, 6>{0x0001, 0x0A0B, 0x00FF, 0x1234, 0xABCD, 0x0000}));
  EXPECT_EQ(*r.options.rdpLevel, 2);
  EXPECT_EQ(*r.options.rdpCode, 0xC0DE0001u);
  EXPECT_EQ(*parseOptions({"--unique-id", "00010A0B00FF1234ABCD0000"}).options.uniqueId,
            (std::array<std::uint16_t, 6>{0x0001, 0x0A0B, 0x00FF, 0x1234, 0xABCD, 0x0000}));
  EXPECT_EQ(*parseOptions({"--rdp-code", "5244504C"}).options.rdpCode, 0x5244504Cu);
  for (const char* opt : {"--unique-id", "--rdp-level", "--rdp-code"}) {
    EXPECT_NE(usageText().find(opt), std::string::npos) << opt;
  }
  const std::vector<std::vector<std::string>> bad = {
      {"--unique-id", "0001-0A0B-00FF-1234-ABCD"},  {"--unique-id", "0001-0A0B-00FF-1234-ABCD-000G"},
      {"--unique-id", "0001:0A0B:00FF:1234:ABCD:0000"}, {"--unique-id", "00010A0B00FF1234ABCD00000"},
      {"--rdp-level", "3"},  {"--rdp-code", "123456789"}, {"--rdp-code", "0x"}, {"--rdp-code", "xyz"},
  };
  for (const auto& args : bad) EXPECT_NE(parseOptions(args).error.find(args[0]), std::string::npos) << args[1];
}

}  // namespace
}  // namespace vkc::sim::test
