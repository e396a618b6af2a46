#include "link/frame_codec.h"

#include <bit>
#include <cstring>

namespace vkc {
namespace {

// Entry i is the CRC register after shifting byte i through eight bit steps. For i = 1 the set bit
// reaches the top after seven shifts, so the eighth applies the polynomial and gives 0x1021.
constexpr std::array<std::uint16_t, 256> makeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = makeCrcTable();
static_assert(kCrcTable[1] == 0x1021 && kCrcTable[255] == 0x1EF0);

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

// The register's high byte and the new byte together select the table entry; the low byte moves up
// to become the new high byte.
std::uint16_t CalcCRC(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>(kCrcTable[((crc >> 8) ^ byte) & 0xFF] ^ ((crc & 0xFF) << 8));
}

std::uint16_t CalcCRCOver(const char* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) crc = CalcCRC(crc, static_cast<std::uint8_t>(data[i]));
  return crc;
}

void AddDigitHex(char* out, std::uint8_t value) { out[0] = kDigits[value & 0x0F]; }

void AddUcHex(char* out, std::uint8_t value) {
  out[0] = kDigits[value >> 4];
  out[1] = kDigits[value & 0x0F];
}

// The casts drop everything above bit 15, so 0x12345 is written as 2345.
void AddUiHex(char* out, std::uint32_t value) {
  AddUcHex(out, static_cast<std::uint8_t>(value >> 8));
  AddUcHex(out + 2, static_cast<std::uint8_t>(value));
}

void AddUlHex(char* out, std::uint32_t value) {
  AddUiHex(out, value >> 16);
  AddUiHex(out + 4, value & 0xFFFF);
}

void AddSlHex(char* out, std::int32_t value) { AddUlHex(out, static_cast<std::uint32_t>(value)); }

// Sends the bit pattern, not a decimal text, so the value survives exactly: 1.0 becomes 3F800000.
void AddFloatHex(char* out, float value) { AddUlHex(out, std::bit_cast<std::uint32_t>(value)); }

void AddScArrayHex(char* out, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) AddUcHex(out + 2 * i, bytes[i]);
}

std::uint8_t HEXtoNr(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
  if (digit >= 'A' && digit <= 'F') return static_cast<std::uint8_t>(digit - 'A' + 10);
  if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
  return 0;
}

std::uint8_t HEXtoChar(char high, char low) { return static_cast<std::uint8_t>(16 * HEXtoNr(high) + HEXtoNr(low)); }

std::uint8_t HexToDigit(const char* in) { return HEXtoNr(in[0]); }

std::uint8_t HexToUc(const char* in) { return HEXtoChar(in[0], in[1]); }

std::uint32_t HexToUi(const char* in) { return (std::uint32_t{HexToUc(in)} << 8) | HexToUc(in + 2); }

std::uint32_t HexToUl(const char* in) { return (HexToUi(in) << 16) | HexToUi(in + 4); }

float HexToFloat(const char* in) { return std::bit_cast<float>(HexToUl(in)); }

void HexToUcArray(const char* in, std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = HexToUc(in + 2 * i);
}

PayloadCheck CheckRequestPayload(const char* payload, std::uint32_t payloadLength) {
  if (payloadLength > kMaxPayloadLength) return {PayloadFault::TooLong, 0};
  for (std::size_t i = 0; i < payloadLength; ++i) {
    const auto byte = static_cast<unsigned char>(payload[i]);
    if (byte == '\r' || byte == '\n') return {PayloadFault::LineEnd, i};
    if (byte == kStartControl || byte == kStartService || byte == kStartReply) return {PayloadFault::FrameStart, i};
    if (byte < 0x20 || byte > 0x7E) return {PayloadFault::NotPrintable, i};
  }
  return {};
}

std::optional<RequestFrame> BuildRequestFrame(char start, std::uint8_t address, std::uint32_t payloadLength,
                                              const char* payload, std::uint16_t sequenceNumber) {
  if (!CheckRequestPayload(payload, payloadLength).ok()) return std::nullopt;
  RequestFrame frame;
  char* out = frame.bytes.data();
  out[0] = start;
  AddUcHex(out + 1, address);
  AddUiHex(out + 3, sequenceNumber);
  if (payloadLength > 0) std::memcpy(out + 7, payload, payloadLength);
  const std::size_t sealed = 7 + payloadLength;
  frame.crc = CalcCRCOver(out, sealed);
  AddUiHex(out + sealed, frame.crc);
  out[sealed + 4] = kCarriageReturn;
  frame.length = sealed + 5;
  return frame;
}

int FrameReceiver::decode_data_frame(std::uint8_t byte) {
  // A start character restarts assembly even in the middle of a line, so the receiver recovers
  // from a lost ending.
  if (byte == static_cast<std::uint8_t>(kStartReply)) {
    SER_frame_Buffer.fill(0);
    SER_frame_Buffer[0] = kStartReply;
    SER_frame_Buffer_ctr = 1;
    return 0;
  }
  if (byte == static_cast<std::uint8_t>(kCarriageReturn) && SER_frame_Buffer_ctr != 0) {
    // The tap has to run before finishMessage, which resets the counter.
    if (tap_) tap_->lineReceived(SER_frame_Buffer.data(), SER_frame_Buffer_ctr);
    return finishMessage();
  }
  // Bytes before a start character are ignored, and those beyond 600 are dropped while the line
  // stays open.
  if (SER_frame_Buffer_ctr >= 1 && SER_frame_Buffer_ctr < kFrameBufferSize) {
    SER_frame_Buffer[SER_frame_Buffer_ctr++] = static_cast<char>(byte);
  }
  return 0;
}

int FrameReceiver::finishMessage() {
  const std::uint32_t count = SER_frame_Buffer_ctr;
  const char* buffer = SER_frame_Buffer.data();
  // Reset before any check, so accepted and rejected lines alike leave the receiver waiting for a
  // start character.
  SER_frame_Buffer_ctr = 0;

  // Eleven characters are a line without data: 1 start, 2 address, 4 sequence number and 4
  // checksum. The checksum is stored, not compared here. While an earlier acknowledgement is
  // unconsumed, another is dropped by the length test below.
  if (!store_.USB_AckReceived && count == 11) {
    store_.USB_AckSource = static_cast<std::uint8_t>(buffer[0]);
    store_.USB_AckAdress = HexToUc(buffer + 1);
    store_.USB_AckSequenceNr = HexToUi(buffer + 3);
    store_.USB_AckChecksum = HexToUi(buffer + 7);
    store_.USB_AckReceived = true;
    return 1;
  }
  if (count < 12) return 0;

  const std::uint32_t sealed = count - 4;
  if (CalcCRCOver(buffer, sealed) != HexToUi(buffer + sealed)) return 0;

  // At most 600 - 11 = 589, which leaves room for the terminating zero. Unlike an acknowledgement,
  // a new frame replaces an unconsumed one.
  const std::uint32_t dataLength = count - 11;
  store_.USB_FrameSource = static_cast<std::uint8_t>(buffer[0]);
  store_.USB_FrameAdress = HexToUc(buffer + 1);
  store_.USB_FrameSequenceNr = HexToUi(buffer + 3);
  std::memcpy(store_.USB_FrameData.data(), buffer + 7, dataLength);
  store_.USB_FrameData[dataLength] = '\0';
  store_.USB_FrameReceived = true;
  return 1;
}

std::size_t GetCharStrLength(const char* text) { return std::strlen(text); }

}  // namespace vkc
