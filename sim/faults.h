#pragma once
// Switchable misbehaviour of the simulated controller, for testing the tool's error paths.

#include <chrono>
#include <cstdint>
#include <string>

namespace vkc::sim {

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
  // Error answer "+XX" (errorCode) to every request whose payload starts with errorPrefix.
  std::string errorPrefix;
  std::uint8_t errorCode = 0x02;
  // The connection is closed when the Nth request of a connection arrives (unanswered).
  unsigned disconnectAfter = 0;
  // The TCP server accepts and closes at once.
  bool refuseConnections = false;

  void clear() { *this = Faults{}; }
};

}  // namespace vkc::sim
