#pragma once
// A controller played by the fuzzer: it answers every frame the tool sends with bytes taken from
// the input, in one of these forms (chosen by the next input byte):
//   a reply sealed for that request (its address, sequence number and a correct CRC) around data
//   from the input, so the parsers behind the codec see what a real controller could send;
//   an error answer ("+" and a number), sealed;  the request's acknowledgement;
//   raw bytes, framed or not (none: silence);  or a plain answer: a query ("?" first) gets a
//   sealed reply of zeros, any other request its acknowledgement.
// Once the input is used up it answers plainly, so that the steps after the hostile answers run
// too (the recorder's, at the end of a cycle, comes after dozens of requests). It also checks each frame the tool sends: one
// carriage return, at its end; printable characters before it; a CRC that holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/frame_codec.h"
#include "tests/support/scripted_link.h"

namespace vkc::fuzz {

class InputCursor {
 public:
  InputCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return offset_ >= size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[offset_++]; }
  std::string bytes(std::size_t count) {
    const std::size_t taken = count < size_ - offset_ ? count : size_ - offset_;
    std::string text(reinterpret_cast<const char*>(data_ + offset_), taken);
    offset_ += taken;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

// Traps unless `frame` is one well-formed request frame.
inline void checkSentFrame(const char* bytes, std::size_t length) {
  if (length < 12 || (bytes[0] != kStartControl && bytes[0] != kStartService) || bytes[length - 1] != kCarriageReturn) {
    __builtin_trap();
  }
  for (std::size_t i = 1; i + 1 < length; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // A control character or a frame start inside would let the controller see a second frame.
    if (c < 0x20 || c >= 0x7F || c == kStartControl || c == kStartService || c == kStartReply) __builtin_trap();
  }
  if (CalcCRCOver(bytes, length - 5) != HexToUi(bytes + length - 5)) __builtin_trap();
}

class HostileController {
 public:
  explicit HostileController(InputCursor& input) : input_(input) {}

  // The bytes that answer the frame `bytes` (possibly none).
  std::string answer(const char* bytes, std::size_t length) {
    checkSentFrame(bytes, length);
    const auto address = HexToUc(bytes + 1);
    const auto sequence = static_cast<std::uint16_t>(HexToUi(bytes + 3));
    const auto crc = static_cast<std::uint16_t>(HexToUi(bytes + length - 5));
    if (input_.empty()) return plainAnswer(bytes, address, sequence, crc);
    const std::uint8_t form = input_.byte();
    switch (form % 8) {
      case 0:
      case 1:
      case 2:
        return testing::replyFrame(address, sequence, input_.bytes(input_.byte()));
      case 3: {
        // Long data: the receiver's buffer ends before it.
        const std::size_t count = 256 + std::size_t{input_.byte()} * 2;
        return testing::replyFrame(address, sequence, input_.bytes(count));
      }
      case 4: {
        char number[2];
        AddUcHex(number, input_.byte());
        return testing::replyFrame(address, sequence, std::string("+") + number[0] + number[1]);
      }
      case 5:
        return testing::acknowledgement(address, sequence, crc);
      case 6:
        return input_.bytes(input_.byte());
      default:
        return plainAnswer(bytes, address, sequence, crc);
    }
  }

 private:
  static std::string plainAnswer(const char* bytes, std::uint8_t address, std::uint16_t sequence, std::uint16_t crc) {
    if (bytes[7] == '?') return testing::replyFrame(address, sequence, std::string(64, '0'));
    return testing::acknowledgement(address, sequence, crc);
  }

  InputCursor& input_;
};

}  // namespace vkc::fuzz
