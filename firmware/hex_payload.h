#pragma once
// The download payloads of a firmware file: "?BS", the number of line characters that follow
// as 8 hex digits, then up to ten lines with their line ends removed, one after the other.
//
// A payload never exceeds the request frame's payload limit. Ten lines of a firmware file
// normally fit (a record is at most 521 characters, the usual ones 43); when the next line
// would not, the payload is closed early with the lines it has and that line opens the next
// one. A line longer than a whole payload (no valid record is) is split at the limit: the
// controller joins the line characters without separators, so it receives the same text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "firmware/firmware_source.h"
#include "link/frame_codec.h"

namespace vkc {

inline constexpr char kDownloadCommand[] = "?BS";
inline constexpr std::size_t kDownloadHeaderLength = 11;  // "?BS" and the 8-digit count
inline constexpr int kLinesPerPayload = 10;
// A payload with fewer line characters is not sent (an empty line, a stray end-of-file mark).
inline constexpr std::uint32_t kMinimumLineCharacters = 4;
inline constexpr std::size_t kMaxLineCharacters = kMaxPayloadLength - kDownloadHeaderLength;

struct DownloadPayload {
  std::string text;                 // the whole payload: command, count, line characters
  std::uint32_t lineCharacters = 0;
  int linesCounted = 0;             // lines finished that are followed by more text: progress steps
  bool sendable() const { return lineCharacters >= kMinimumLineCharacters; }
};

class HexPayloadBuilder {
 public:
  // Forgets a line held back from the previous file.
  void reset();
  // Nothing is left to send: the source is at its end and no line is held back.
  bool atEnd(const CharacterSource& source) const { return !holding_ && source.IsEndOfFile(); }
  // The next payload; reads the source line by line.
  DownloadPayload next(CharacterSource& source);

 private:
  void readLine(CharacterSource& source);

  std::string line_;  // line characters read and not yet put into a payload
  bool holding_ = false;
  bool lineEndsSource_ = false;  // nothing follows the held line
};

}  // namespace vkc
