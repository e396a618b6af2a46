#pragma once
// A FrameLink for tests: records every frame sent and answers from a script.

#include <functional>
#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "link/frame_link.h"
#include "link/sleeper.h"

namespace vkc::testing {

// Builds a reply frame "!" + address + sequence + data + CRC + CR, as a controller sends it.
std::string replyFrame(std::uint8_t address, std::uint16_t sequence, const std::string& data);
// Builds an acknowledgement echoing `crc`.
std::string acknowledgement(std::uint8_t address, std::uint16_t sequence, std::uint16_t crc);

struct SentFrame {
  std::string bytes;
  char start() const { return bytes[0]; }
  std::uint8_t address() const { return HexToUc(bytes.data() + 1); }
  std::uint16_t sequence() const { return static_cast<std::uint16_t>(HexToUi(bytes.data() + 3)); }
  std::string payload() const { return bytes.substr(7, bytes.size() - 12); }
  std::uint16_t crc() const { return static_cast<std::uint16_t>(HexToUi(bytes.data() + bytes.size() - 5)); }
};

class ScriptedLink : public FrameLink {
 public:
  // Called for every frame sent (with its index among all sends); returns the bytes the
  // controller answers with (possibly nothing).
  using Responder = std::function<std::string(const SentFrame& frame, int sendIndex)>;

  explicit ScriptedLink(Responder responder = {}) : responder_(std::move(responder)) {}

  void sendFrame(const RequestFrame& frame) override;
  void receiveFrame(FrameReceiver& receiver) override;
  void close() override { ++closeCount; }

  std::vector<SentFrame> sent;
  std::string pending;  // bytes not yet read by the receiver
  int closeCount = 0;
  int receiveCalls = 0;

 private:
  Responder responder_;
};

class CountingSleeper : public Sleeper {
 public:
  void sleepMs(unsigned milliseconds) override {
    ++pauses;
    totalMs += milliseconds;
  }
  // Only the counted pauses pass time.
  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point() + std::chrono::hours(1) + std::chrono::milliseconds(totalMs);
  }
  int pauses = 0;
  unsigned totalMs = 0;
};

}  // namespace vkc::testing
