/*
 * Turns a stream of bytes into checked request frames and builds the frames that go back. feed()
 * collects from a start character to the carriage return, then finish() checks length and CRC and
 * decodes the fields into request_. Frames with a payload share one layout: start at 0, address at
 * 1, sequence at 3, payload from 7, then four CRC digits and a carriage return.
 */
#include "sim/protocol.h"

namespace vkc::sim {

bool RequestAssembler::feed(char byte) {
  // Tested before anything else, so a start character inside a frame discards what was collected
  // and can never be part of a payload.
  if (byte == kStartControl || byte == kStartService) {
    buffer_[0] = byte;
    length_ = 1;
    return false;
  }
  if (length_ == 0) return false;  // noise before a start character
  if (byte == kCarriageReturn) return finish();
  if (length_ < buffer_.size()) {
    buffer_[length_++] = byte;
  } else {
    // Overlong: forget it; the tail up to the carriage return is ignored.
    length_ = 0;
  }
  return false;
}

bool RequestAssembler::finish() {
  const std::size_t n = length_;
  // Cleared up front, so the assembler waits for a new start character whatever the checks below
  // decide.
  length_ = 0;
  // start + address + sequence + at least one payload character + CRC
  if (n < 12) return false;
  const char* b = buffer_.data();
  if (!isHexField({b + n - 4, 4}) || CalcCRCOver(b, n - 4) != HexToUi(b + n - 4)) return false;
  request_.start = b[0];
  request_.address = HexToUc(b + 1);
  request_.sequence = static_cast<std::uint16_t>(HexToUi(b + 3));
  // The carriage return is not counted in n. With n = 15 the payload is the 4 characters at 7 to
  // 10 and the CRC stands at 11 to 14.
  request_.payload = std::string_view(b + 7, n - 11);
  request_.crc = static_cast<std::uint16_t>(HexToUi(b + n - 4));
  return true;
}

std::string buildReply(std::uint8_t address, std::uint16_t sequence, std::string_view data) {
  std::string out(12 + data.size(), '\0');
  out[0] = kStartReply;
  AddUcHex(&out[1], address);
  AddUiHex(&out[3], sequence);
  out.replace(7, data.size(), data);
  // Must come after the other fields, since the CRC is computed from the finished text in out.
  AddUiHex(&out[7 + data.size()], CalcCRCOver(out.data(), 7 + data.size()));
  out[11 + data.size()] = kCarriageReturn;
  return out;
}

std::string buildAck(std::uint8_t address, std::uint16_t sequence, std::uint16_t echoedCrc) {
  std::string out(12, '\0');
  out[0] = kStartReply;
  AddUcHex(&out[1], address);
  AddUiHex(&out[3], sequence);
  // Copied from the request, not computed over this frame.
  AddUiHex(&out[7], echoedCrc);
  out[11] = kCarriageReturn;
  return out;
}

std::string buildRequest(char start, std::uint8_t address, std::uint16_t sequence, std::string_view payload) {
  std::string out(12 + payload.size(), '\0');
  out[0] = start;
  AddUcHex(&out[1], address);
  AddUiHex(&out[3], sequence);
  out.replace(7, payload.size(), payload);
  AddUiHex(&out[7 + payload.size()], CalcCRCOver(out.data(), 7 + payload.size()));
  out[11 + payload.size()] = kCarriageReturn;
  return out;
}

bool isHexField(std::string_view text) {
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!ok) return false;
  }
  return true;
}

std::string hex8(std::uint32_t v) {
  std::string s(8, '0');
  AddUlHex(s.data(), v);
  return s;
}
std::string hex4(std::uint32_t v) {
  std::string s(4, '0');
  AddUiHex(s.data(), v);
  return s;
}
std::string hex2(std::uint32_t v) {
  std::string s(2, '0');
  // The cast keeps the low eight bits: 0x1234 gives "34".
  AddUcHex(s.data(), static_cast<std::uint8_t>(v));
  return s;
}

}  // namespace vkc::sim
