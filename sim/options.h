/*
 * Holds what the command line can set and the result of parsing it. parseOptions fills a
 * SimOptions, starting from the initial values given here, and returns it together with an error
 * text that decides whether the options may be used.
 */
#pragma once
// Command line of vkc-sim.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/faults.h"
#include "sim/modules/bootloader_state.h"

namespace vkc::sim {

// An empty optional records that the option was not given; no default is filled in for it here.
// The plain members carry their default themselves.
struct SimOptions {
  std::string listen = "127.0.0.1";
  std::uint16_t port = 50000;
  std::string pty;
  std::string serial;
  std::optional<std::uint8_t> address;
  std::optional<std::uint16_t> version;  // x 100
  std::optional<std::uint16_t> build;
  std::optional<std::uint16_t> branch;
  std::optional<std::string> ident;
  std::optional<std::uint32_t> rebootMs;
  std::optional<std::uint32_t> initialSpeed;
  std::optional<std::uint32_t> clearTimeMs;
  std::optional<std::uint16_t> installVersion;  // x 100
  std::optional<std::uint16_t> deviceType;
  std::optional<std::uint32_t> serialNumber;
  std::optional<std::uint16_t> hardwareVersion;  // x 100
  std::optional<std::uint32_t> flashBusyMs;
  std::optional<std::array<std::uint16_t, 6>> uniqueId;
  std::optional<std::uint8_t> rdpLevel;
  std::optional<std::uint32_t> rdpCode;
  // 0 means no flags were asked for; the parser refuses an explicit 0.
  std::uint32_t bootloaderErrorFlags = 0;
  BootloaderErrorStage bootloaderErrorStage = BootloaderErrorStage::Verify;
  unsigned lutBusyEvery = 0;
  std::uint32_t seed = 1;
  double timeScale = 1.0;
  bool verbose = false;
  bool wireTime = false;
  bool help = false;
  std::optional<std::string> framePayload;  // print a request frame and exit
  std::uint16_t sequence = 0x1234;
  Faults faults;
};

// With an error set, `options` may be half filled.
struct ParseResult {
  SimOptions options;
  std::string error;  // empty on success
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usageText();

}  // namespace vkc::sim
