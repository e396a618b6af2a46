#pragma once
// Switchable misbehaviour of the simulated controller, for testing the tool's error paths.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vkc::sim {

// What an armed fault does to a request it hits.
enum class FaultKind : std::uint8_t {
  NoAnswer,     // the request is lost
  BadCrc,       // the answer leaves with a corrupted CRC
  LateAnswer,   // the answer is held back by `lateBy`
  ErrorAnswer,  // "+XX" (`errorCode`) instead of the answer; the device does not act on the request
  Disconnect,   // the connection is closed, the request unanswered
  Reboot,       // the device reboots as the request arrives (the request is lost); hits once
};

// A fault switched on while the device runs, aimed at one kind of request: it lets `skip`
// matching requests pass and hits every later one until cleared (a reboot hits once). It
// lets a test break a chosen exchange in the middle, for example the third page of a download.
struct ArmedFault {
  FaultKind kind = FaultKind::NoAnswer;
  std::string prefix;  // requests whose payload starts with this match (empty: every request)
  unsigned skip = 0;
  std::chrono::milliseconds lateBy{0};
  std::uint8_t errorCode = 0x02;
  unsigned hits = 0;  // requests hit so far
};

struct Faults {
  // No answer: the request is lost before the device sees it (every Nth request, counted
  // over all requests addressed to the device, and/or with a probability drawn from the seed).
  unsigned dropEveryNth = 0;
  double dropProbability = 0.0;
  // The answer leaves with a corrupted CRC (a reply frame) or a wrong echoed CRC (an acknowledgement).
  unsigned badCrcEveryNth = 0;
  double badCrcProbability = 0.0;
  // Late answer: every answer is held back this long.
  std::chrono::milliseconds replyDelay{0};
  // A trickling line: every answer leaves one byte at a time, this long after the byte before
  // (its first byte when it falls due). Answers never overtake each other.
  std::chrono::milliseconds trickle{0};
  // Error answer "+XX" (errorCode) to every request whose payload starts with errorPrefix.
  std::string errorPrefix;
  std::uint8_t errorCode = 0x02;
  // The connection is closed when the Nth request of a connection arrives (unanswered).
  unsigned disconnectAfter = 0;
  // The TCP server accepts and closes at once.
  bool refuseConnections = false;
  // The fault armed at run time, if any.
  std::optional<ArmedFault> armed;

  void clear() { *this = Faults{}; }
};

}  // namespace vkc::sim
