#pragma once
// The simulated controller's bootloader: the status flags of "?BC" and "?BS", the update
// memory that collects the downloaded text, its Intel HEX record checks, and the
// installation of a new firmware version at the next power-up. Switchable flag errors let
// tests drive the tool's error reports.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vkc::sim {

namespace blflag {
inline constexpr std::uint32_t kActive = 0x1;       // the update memory may be cleared
inline constexpr std::uint32_t kCleared = 0x2;      // the download may begin
inline constexpr std::uint32_t kVerified = 0x4;     // the boot command may be sent
inline constexpr std::uint32_t kUnspecified = 0x8;  // a command out of order
inline constexpr std::uint32_t kCrcError = 0x10;    // a bad record, text between records, no end record
}  // namespace blflag

// Where an injected flag error shows: from the answer to command 1, to command 2, to the
// first download payload on, or as the verdict of the verification (instead of 0x4).
enum class BootloaderErrorStage { Activate, Clear, Download, Verify };

struct BootloaderSettings {
  // Time the clear command takes: its answer leaves this much later. The default needs the
  // tool's long time-out (more than the normal 3 s on Ethernet, less than the long 10 s on USB).
  std::chrono::milliseconds clearTime{4000};
  // Firmware version x 100 that a successful update installs.
  std::uint16_t installVersion = 513;
  // Flags or'ed into the answers from `errorStage` on; 0 = none.
  std::uint32_t errorFlags = 0;
  BootloaderErrorStage errorStage = BootloaderErrorStage::Verify;
};

class Bootloader {
 public:
  BootloaderSettings& settings() { return settings_; }
  const BootloaderSettings& settings() const { return settings_; }

  // "?BC" with a command number: the flags after the command, or nothing for a number the
  // bootloader does not know.
  std::optional<std::uint32_t> command(std::uint32_t number);
  // "?BS": the line characters of one payload; returns the flags.
  std::uint32_t download(std::string_view lines);

  // Activated and not left by a reboot: the device reports the bootloader state.
  bool active() const { return (flags() & blflag::kActive) != 0; }
  // The boot command was accepted: the device now installs and reboots.
  bool bootAccepted() const { return bootAccepted_; }
  // The text collected since the last clear: the downloaded lines, one after the other.
  const std::string& collectedText() const { return text_; }

  // Power-up: the bootloader is left and its flags cleared (the collected text stays for
  // inspection); returns the version installed by an accepted boot command, once.
  std::optional<std::uint16_t> powerUp();

 private:
  void activate();
  void clear();
  void boot();
  void query();
  void checkRecords();
  void raise(std::uint32_t flags) { flags_ |= flags; }
  void inject(BootloaderErrorStage stage);
  std::uint32_t flags() const { return flags_ | injected_; }
  bool hasError() const { return (flags() & ~(blflag::kActive | blflag::kCleared | blflag::kVerified)) != 0; }

  BootloaderSettings settings_;
  std::uint32_t flags_ = 0;     // the bootloader's own state and errors
  std::uint32_t injected_ = 0;  // switched-on errors, from their stage to the next activation
  std::string text_;
  std::size_t parsed_ = 0;       // characters of text_ already checked as whole records
  bool endRecordSeen_ = false;
  bool downloadStarted_ = false;
  bool clearedReported_ = false;  // the first status query after a clear answered "cleared"
  bool verdictGiven_ = false;
  bool bootAccepted_ = false;
};

}  // namespace vkc::sim
