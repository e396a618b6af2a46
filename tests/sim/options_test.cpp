// Command-line options of the simulated hardware: parsed values, refused values, and the help.
#include <gtest/gtest.h>

#include "sim/options.h"

namespace vkc::sim::test {
namespace {

TEST(SimHardwareOptions, ParseAndAppearInTheHelp) {
  auto r = parseOptions({"--device-type", "4412", "--hardware-version", "2.99", "--flash-busy-time", "1500"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(*r.options.deviceType, 4412);
  EXPECT_EQ(*r.options.hardwareVersion, 299);
  EXPECT_EQ(*r.options.flashBusyMs, 1500u);
  EXPECT_FALSE(parseOptions({}).options.deviceType.has_value());
  for (const char* opt : {"--device-type", "--hardware-version", "--flash-busy-time"}) {
    EXPECT_NE(usageText().find(opt), std::string::npos) << opt;
  }
}

TEST(SimHardwareOptions, BadValuesAreRefusedWithTheirName) {
  const std::vector<std::vector<std::string>> bad = {
      {"--device-type", "65536"}, {"--device-type", "-1"},        {"--device-type", "x"},
      {"--device-type"},          {"--hardware-version", "abc"},  {"--hardware-version", "700"},
      {"--flash-busy-time", "1.5"}, {"--flash-busy-time", "600001"},
  };
  for (const auto& args : bad) {
    auto r = parseOptions(args);
    EXPECT_NE(r.error.find(args[0]), std::string::npos) << args[0] << " " << (args.size() > 1 ? args[1] : "");
  }
}

}  // namespace
}  // namespace vkc::sim::test
