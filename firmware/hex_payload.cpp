/*
 * Cuts the firmware text into download payloads. `next` pulls lines through `readLine` and keeps
 * what does not fit in `line_` for the following call, so one builder must serve a whole file and
 * be reset before another.
 */
#include "firmware/hex_payload.h"

namespace vkc {
namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

void HexPayloadBuilder::reset() {
  line_.clear();
  holding_ = false;
  lineEndsSource_ = false;
}

void HexPayloadBuilder::readLine(CharacterSource& source) {
  line_.clear();
  while (!source.IsEndOfFile()) {
    const char c = source.fgetc();
    line_.push_back(c);
    if (c == '\n') break;
  }
  // At most two line-end characters go: LF, CR LF, or a lone CR at the end of the file.
  for (int i = 0; i < 2 && !line_.empty() && isLineEnd(line_.back()); ++i) line_.pop_back();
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
