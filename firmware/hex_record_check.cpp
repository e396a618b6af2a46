#include "firmware/hex_record_check.h"

#include <algorithm>

namespace vkc {
namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

void readFirmwareLine(CharacterSource& source, std::string& line) {
  line.clear();
  while (!source.IsEndOfFile()) {
    const char c = source.fgetc();
    line.push_back(c);
    if (c == '\n') break;
  }
  // At most two line-end characters go: LF, CR LF, or carriage returns at the end of the file.
  for (int i = 0; i < 2 && !line.empty() && isLineEnd(line.back()); ++i) line.pop_back();
}

bool isHexRecordLine(std::string_view line) {
  if (line.empty()) return true;
  return line.size() >= 2 && line.front() == ':' && std::all_of(line.begin() + 1, line.end(), isHexDigit);
}

std::optional<std::uint32_t> firstLineThatIsNoHexRecord(CharacterSource& source) {
  std::string line;
  std::uint32_t number = 0;
  while (!source.IsEndOfFile()) {
    readFirmwareLine(source, line);
    ++number;
    if (!isHexRecordLine(line)) return number;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> firstLineThatIsNoHexRecord(const QString& path) {
  FirmwareSource source;
  if (!source.fopen(path)) return std::nullopt;
  return firstLineThatIsNoHexRecord(source);
}

std::string notAHexRecordText(std::uint32_t line) {
  return "line " + std::to_string(line) + " of the file is not a hex record";
}

}  // namespace vkc
