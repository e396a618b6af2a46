#include "firmware/hex_payload.h"

#include "firmware/hex_record_check.h"

namespace vkc {

void HexPayloadBuilder::reset() {
  line_.clear();
  holding_ = false;
  lineEndsSource_ = false;
}

void HexPayloadBuilder::readLine(CharacterSource& source) {
  readFirmwareLine(source, line_);
  lineEndsSource_ = source.IsEndOfFile();
  holding_ = true;
}

DownloadPayload HexPayloadBuilder::next(CharacterSource& source) {
  DownloadPayload payload;
  std::string characters;
  int lines = 0;
  while (lines < kLinesPerPayload) {
    if (!holding_) readLine(source);
    const std::size_t room = kMaxLineCharacters - characters.size();
    if (line_.size() > room) {
      // From 4 characters on the payload can be sent, so the line may wait; with fewer, closing
      // here would give an unsendable payload, so the line is split instead.
      if (characters.size() >= kMinimumLineCharacters) break;  // the line opens the next payload
      characters.append(line_, 0, room);
      line_.erase(0, room);
      break;
    }
    characters += line_;
    line_.clear();
    holding_ = false;
    // The last line is not counted: a file of three lines gives 2, with or without a final line
    // feed.
    if (lineEndsSource_) break;
    ++lines;
  }
  payload.linesCounted = lines;
  payload.lineCharacters = static_cast<std::uint32_t>(characters.size());
  payload.text.resize(kDownloadHeaderLength);
  payload.text.replace(0, 3, kDownloadCommand);
  AddUlHex(payload.text.data() + 3, payload.lineCharacters);
  payload.text += characters;
  return payload;
}

static_assert(kDownloadHeaderLength + kMaxLineCharacters <= kMaxPayloadLength);

}  // namespace vkc
