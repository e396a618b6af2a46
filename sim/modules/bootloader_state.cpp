#include "sim/modules/bootloader_state.h"

#include <string>

namespace vkc::sim {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of two hex digits, or -1.
int hexByte(const char* p) {
  int hi = hexValue(p[0]);
  int lo = hexValue(p[1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

constexpr int kDataRecordType = 0x00;
constexpr int kEndRecordType = 0x01;
constexpr int kExtendedSegmentAddressType = 0x02;
constexpr int kStartSegmentAddressType = 0x03;
constexpr int kExtendedLinearAddressType = 0x04;
constexpr int kLastRecordType = 0x05;  // start linear address

}  // namespace

std::optional<std::uint32_t> Bootloader::command(std::uint32_t number, std::uint16_t sequence) {
  // Built in two steps: GCC 12 warns falsely about `"C" + std::to_string(...)` at -O3.
  std::string frame = "C";
  frame += std::to_string(number);
  if (const std::optional<std::uint32_t> again = repeatedAnswer(sequence, frame)) return again;
  const std::optional<std::uint32_t> answer = carryOut(number);
  if (answer) {
    remember(sequence, frame, *answer);
  } else {
    lastSequence_.reset();
  }
  return answer;
}

std::uint32_t Bootloader::download(std::string_view lines, std::uint16_t sequence) {
  const std::string frame = std::string("S").append(lines);
  if (const std::optional<std::uint32_t> again = repeatedAnswer(sequence, frame)) return *again;
  const std::uint32_t answer = take(lines);
  remember(sequence, frame, answer);
  return answer;
}

std::optional<std::uint32_t> Bootloader::repeatedAnswer(std::uint16_t sequence, std::string_view frame) const {
  if (lastSequence_ == sequence && lastFrame_ == frame) return lastAnswer_;
  return std::nullopt;
}

void Bootloader::remember(std::uint16_t sequence, std::string_view frame, std::uint32_t answer) {
  lastSequence_ = sequence;
  lastFrame_.assign(frame);
  lastAnswer_ = answer;
}

std::optional<std::uint32_t> Bootloader::carryOut(std::uint32_t number) {
  switch (number) {
    case 0: query(); break;
    case 1: activate(); break;
    case 2: clear(); break;
    case 4: boot(); break;
    default: return std::nullopt;
  }
  return flags();
}

void Bootloader::activate() {
  // Every activation starts a new session: earlier errors and a half-done download are gone.
  flags_ = blflag::kActive;
  injected_ = 0;
  bootAccepted_ = false;
  inject(BootloaderErrorStage::Activate);
}

void Bootloader::clear() {
  if (!active()) {
    raise(blflag::kUnspecified);
    return;
  }
  text_.clear();
  parsed_ = 0;
  endRecordSeen_ = false;
  upperAddress_ = 0;
  nextAddress_.reset();
  downloadStarted_ = false;
  clearedReported_ = false;
  verdictGiven_ = false;
  flags_ &= ~blflag::kVerified;
  raise(blflag::kCleared);
  inject(BootloaderErrorStage::Clear);
}

void Bootloader::boot() {
  if ((flags_ & blflag::kVerified) == 0 || hasError()) {
    raise(blflag::kUnspecified);
    return;
  }
  bootAccepted_ = true;
}

// The tool asks for the status after the clear (once, before the download) and after the
// download: the second kind of question gets the verdict on what arrived.
void Bootloader::query() {
  if ((flags_ & blflag::kCleared) == 0 || verdictGiven_) return;
  if (!downloadStarted_ && !clearedReported_) {
    clearedReported_ = true;
    return;
  }
  verdictGiven_ = true;
  if (hasError()) return;
  if (!endRecordSeen_) {
    raise(blflag::kCrcError);
    return;
  }
  if (settings_.errorFlags != 0 && settings_.errorStage == BootloaderErrorStage::Verify) {
    injected_ = settings_.errorFlags & ~blflag::kVerified;
    return;
  }
  raise(blflag::kVerified);
}

std::uint32_t Bootloader::take(std::string_view lines) {
  if ((flags_ & blflag::kCleared) == 0 || verdictGiven_) {
    raise(blflag::kUnspecified);
    return flags();
  }
  if (!downloadStarted_) {
    downloadStarted_ = true;
    inject(BootloaderErrorStage::Download);
  }
  text_.append(lines);
  if ((flags_ & blflag::kCrcError) == 0) checkRecords();
  return flags();
}

// Checks every record that is complete in the collected text. Records may end at any
// payload boundary; a record is judged once all its characters are there.
void Bootloader::checkRecords() {
  while (parsed_ < text_.size()) {
    const char* r = text_.data() + parsed_;
    const std::size_t left = text_.size() - parsed_;
    if (r[0] != ':' || endRecordSeen_) {  // text between records, or anything after the end
      raise(blflag::kCrcError);
      return;
    }
    if (left < 3) return;
    const int count = hexByte(r + 1);
    if (count < 0) {
      raise(blflag::kCrcError);
      return;
    }
    const std::size_t length = 11 + 2 * static_cast<std::size_t>(count);
    if (left < length) return;
    unsigned sum = 0;
    for (std::size_t i = 1; i < length; i += 2) {
      const int b = hexByte(r + i);
      if (b < 0) {
        raise(blflag::kCrcError);
        return;
      }
      sum += static_cast<unsigned>(b);
    }
    const int type = hexByte(r + 7);
    if ((sum & 0xFF) != 0 || type > kLastRecordType || !recordFits(r, type, count)) {
      raise(blflag::kCrcError);
      return;
    }
    if (type == kEndRecordType) endRecordSeen_ = true;
    parsed_ += length;
  }
}

// The image must grow without gaps or overlaps: every data record starts where the one
// before ended (the first anywhere). Segment addressing belongs to other processors.
bool Bootloader::recordFits(const char* r, int type, int count) {
  switch (type) {
    case kExtendedSegmentAddressType:
    case kStartSegmentAddressType: return false;
    case kExtendedLinearAddressType:
      if (count != 2) return false;
      upperAddress_ = static_cast<std::uint32_t>(hexByte(r + 9) << 8 | hexByte(r + 11)) << 16;
      return true;
    case kDataRecordType: {
      if (count == 0) return true;
      const std::uint32_t start = upperAddress_ | static_cast<std::uint32_t>(hexByte(r + 3) << 8 | hexByte(r + 5));
      if (nextAddress_ && start != *nextAddress_) return false;
      nextAddress_ = start + static_cast<std::uint32_t>(count);
      return true;
    }
    default: return true;
  }
}

void Bootloader::inject(BootloaderErrorStage stage) {
  if (settings_.errorFlags != 0 && settings_.errorStage == stage) injected_ = settings_.errorFlags;
}

std::optional<std::uint16_t> Bootloader::powerUp() {
  lastSequence_.reset();
  flags_ = 0;
  injected_ = 0;
  clearedReported_ = false;
  verdictGiven_ = false;
  downloadStarted_ = false;
  const bool installed = bootAccepted_;
  bootAccepted_ = false;
  if (installed) return settings_.installVersion;
  return std::nullopt;
}

}  // namespace vkc::sim
