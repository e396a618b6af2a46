#pragma once
// The device side of the ZrCom framing: assembling "#" and "%" requests byte by byte and
// building "!" replies, error answers and acknowledgements.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/frame_codec.h"

namespace vkc::sim {

inline constexpr std::uint8_t kBroadcastAddress = 255;

// One received request; the payload points into the assembler's buffer and is valid
// until the next byte is fed.
struct Request {
  char start = 0;  // '#' control or '%' service
  std::uint8_t address = 0;
  std::uint16_t sequence = 0;
  std::string_view payload;
  std::uint16_t crc = 0;  // the CRC the request carried (echoed by an acknowledgement)

  bool isQuery() const { return !payload.empty() && payload.front() == '?'; }
  bool isBroadcast() const { return address == kBroadcastAddress; }
};

// What the device answers to one request.
struct Answer {
  enum class Kind { None, Ack, Data, Error };
  Kind kind = Kind::None;
  std::string data;       // Data
  std::uint8_t code = 0;  // Error
  std::chrono::microseconds delay{0};  // a long operation: the answer leaves this much later

  static Answer none() { return {}; }
  static Answer ack() { return {Kind::Ack, {}, 0}; }
  static Answer reply(std::string data) { return {Kind::Data, std::move(data), 0}; }
  static Answer error(std::uint8_t code) { return {Kind::Error, {}, code}; }
};

// Error numbers of the device's error answers ("+" and two hex digits).
namespace err {
inline constexpr std::uint8_t kUnknownCommand = 0x01;
inline constexpr std::uint8_t kBusy = 0x02;
inline constexpr std::uint8_t kGeneral = 0x03;
inline constexpr std::uint8_t kFormat = 0x04;
inline constexpr std::uint8_t kUnknownParameter = 0x05;
inline constexpr std::uint8_t kNotWritable = 0x06;
inline constexpr std::uint8_t kOutOfRange = 0x07;
inline constexpr std::uint8_t kBadInstance = 0x08;
}  // namespace err

// Assembles requests: a start character always begins a new frame, a carriage return ends
// it; frames with a bad CRC, too short or too long are dropped silently, as a device would.
class RequestAssembler {
 public:
  // Feeds one byte; returns true when it completed a valid request, which is then in request().
  bool feed(char byte);
  const Request& request() const { return request_; }
  void reset() { length_ = 0; }
  // Frames dropped for a bad CRC or bad length since construction.

 private:
  bool finish();

  std::array<char, kFrameBufferSize> buffer_{};
  std::size_t length_ = 0;  // 0 = waiting for a start character
  Request request_;
};

// "!", address, sequence, data, CRC over all of it, carriage return.
std::string buildReply(std::uint8_t address, std::uint16_t sequence, std::string_view data);
// "!", address, sequence, the echoed request CRC, carriage return.
std::string buildAck(std::uint8_t address, std::uint16_t sequence, std::uint16_t echoedCrc);
// A request frame as the service tool builds it (for tests, benchmarks and hand-typing).
std::string buildRequest(char start, std::uint8_t address, std::uint16_t sequence, std::string_view payload);

// Field helpers for payload parsing.
bool isHexField(std::string_view text);
std::string hex8(std::uint32_t v);
std::string hex4(std::uint32_t v);
std::string hex2(std::uint32_t v);

}  // namespace vkc::sim
