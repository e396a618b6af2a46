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
// A bad record, text between records, no end record, data that does not follow on from the
// data before it (overlapping, repeated or leaving a hole), or a segment-address record.
inline constexpr std::uint32_t kCrcError = 0x10;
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

  // A frame repeated with its sequence number and payload right after itself is one whose
  // answer the tool did not get: it is answered as before and not carried out again, as the
  // controller does (a download would otherwise be taken twice).

  // "?BC" with a command number and the frame's sequence number: the flags after the
  // command, or nothing for a number the bootloader does not know.
  std::optional<std::uint32_t> command(std::uint32_t number, std::uint16_t sequence);
  // "?BS": the line characters of one payload and the frame's sequence number; the flags.
  std::uint32_t download(std::string_view lines, std::uint16_t sequence);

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
  std::optional<std::uint32_t> carryOut(std::uint32_t number);
  std::uint32_t take(std::string_view lines);
  // The answer to the frame before, when this frame repeats it.
  std::optional<std::uint32_t> repeatedAnswer(std::uint16_t sequence, std::string_view frame) const;
  void remember(std::uint16_t sequence, std::string_view frame, std::uint32_t answer);
  void checkRecords();
  // Whether a complete record of `type` with `count` data bytes at `r` fits the image so far.
  bool recordFits(const char* r, int type, int count);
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
  std::uint32_t upperAddress_ = 0;            // of the last extended linear address record
  std::optional<std::uint32_t> nextAddress_;  // where the next data record must start
  // The last frame carried out ("C" and the command number, or "S" and the lines) and its answer.
  std::optional<std::uint16_t> lastSequence_;
  std::string lastFrame_;
  std::uint32_t lastAnswer_ = 0;
  bool downloadStarted_ = false;
  bool clearedReported_ = false;  // the first status query after a clear answered "cleared"
  bool verdictGiven_ = false;
  bool bootAccepted_ = false;
};

}  // namespace vkc::sim
