// libFuzzer harness: the firmware download payloads of any file. Every payload fits a request
// frame and states its own length; all payloads together carry exactly the file's text with
// the line ends taken out; the builder always comes to an end. The file is read both from
// memory and as a real file (a memory file descriptor), and both give the same payloads.

#include <sys/mman.h>
#include <unistd.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/firmware_source.h"
#include "firmware/hex_payload.h"
#include "link/frame_codec.h"
#include "tests/support/text_source.h"

namespace {

// The file's text as the controller must receive it: its lines without their line ends.
std::string withoutLineEnds(std::string_view text) {
  std::string out;
  for (std::string_view line : vkc::test::linesWithoutEnds(text)) out += line;
  return out;
}

std::vector<std::string> payloads(vkc::CharacterSource& source, std::size_t textSize) {
  vkc::HexPayloadBuilder builder;
  std::vector<std::string> out;
  while (!builder.atEnd(source)) {
    // Every payload but an empty last one carries at least one character.
    if (out.size() > textSize + 1) __builtin_trap();
    const vkc::DownloadPayload payload = builder.next(source);
    if (payload.text.size() > vkc::kMaxPayloadLength) __builtin_trap();
    if (payload.text.size() != vkc::kDownloadHeaderLength + payload.lineCharacters) __builtin_trap();
    if (payload.text.compare(0, 3, vkc::kDownloadCommand) != 0) __builtin_trap();
    if (vkc::HexToUl(payload.text.data() + 3) != payload.lineCharacters) __builtin_trap();
    if (payload.linesCounted < 0 || payload.linesCounted > vkc::kLinesPerPayload) __builtin_trap();
    out.push_back(payload.text);
  }
  return out;
}

std::string carried(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& payload : all) text.append(payload, vkc::kDownloadHeaderLength);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return -1;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  vkc::test::TextSource memory(text);
  const std::vector<std::string> fromMemory = payloads(memory, size);
  if (carried(fromMemory) != withoutLineEnds(text)) __builtin_trap();

  static const int fd = memfd_create("firmware", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) __builtin_trap();
  vkc::FirmwareSource file;
  if (!file.fopen(QStringLiteral("/proc/self/fd/%1").arg(fd))) __builtin_trap();
  if (payloads(file, size) != fromMemory) __builtin_trap();
  return 0;
}
