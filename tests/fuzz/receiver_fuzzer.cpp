// libFuzzer harness: any byte stream fed to the receiver is judged against a model of it written
// here from the protocol alone, with its own CRC-16/XMODEM (bit by bit, no table): a line that
// starts at the last "!" and ends at a carriage return is an acknowledgement when it has exactly
// 11 characters and none is stored, a reply when its CRC holds, and nothing otherwise. Every
// byte's verdict and every stored field must agree with the model. Frames built from the input
// must carry the model's CRC and read back through the receiver as the payload they were given.
// A frame built carries no frame of its own: a payload with a line end, a start character or
// a byte outside printable ASCII is refused.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "link/frame_codec.h"

namespace {

std::uint16_t referenceCrc(const char* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[i]) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

// A character that is no hexadecimal digit reads as 0, as the protocol's decoders read it.
std::uint32_t referenceHex(const char* text, int digits) {
  std::uint32_t value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[i];
    const std::uint32_t digit = c >= '0' && c <= '9'   ? static_cast<std::uint32_t>(c - '0')
                                : c >= 'A' && c <= 'F' ? static_cast<std::uint32_t>(c - 'A' + 10)
                                : c >= 'a' && c <= 'f' ? static_cast<std::uint32_t>(c - 'a' + 10)
                                                       : 0;
    value = value * 16 + digit;
  }
  return value;
}

struct ReferenceReceiver {
  bool inLine = false;
  std::string line;  // from the "!" on, at most one frame buffer's worth
  std::string ended;  // the line the last carriage return ended
  bool ackStored = false;

  // 0 nothing, 1 an acknowledgement, 2 a reply.
  int feed(std::uint8_t byte) {
    if (byte == '!') {
      inLine = true;
      line.assign(1, '!');
      return 0;
    }
    if (byte == '\r' && inLine) {
      inLine = false;
      ended = line;
      if (!ackStored && line.size() == 11) {
        ackStored = true;
        return 1;
      }
      if (line.size() < 12) return 0;
      const std::size_t sealed = line.size() - 4;
      return referenceCrc(line.data(), sealed) == referenceHex(line.data() + sealed, 4) ? 2 : 0;
    }
    if (inLine && line.size() < vkc::kFrameBufferSize) line += static_cast<char>(byte);
    return 0;
  }
};

void checkStored(const vkc::ReceivedMessageStore& store, const std::string& line, int verdict) {
  if (verdict == 1) {
    if (store.USB_AckSource != '!' || store.USB_AckAdress != referenceHex(line.data() + 1, 2) ||
        store.USB_AckSequenceNr != referenceHex(line.data() + 3, 4) ||
        store.USB_AckChecksum != referenceHex(line.data() + 7, 4)) {
      __builtin_trap();
    }
    return;
  }
  const std::size_t dataLength = line.size() - 11;
  if (store.USB_FrameSource != '!' || store.USB_FrameAdress != referenceHex(line.data() + 1, 2) ||
      store.USB_FrameSequenceNr != referenceHex(line.data() + 3, 4) ||
      std::memcmp(store.USB_FrameData.data(), line.data() + 7, dataLength) != 0 || store.USB_FrameData[dataLength] != 0) {
    __builtin_trap();
  }
}

void checkStream(const std::uint8_t* data, std::size_t size) {
  vkc::ReceivedMessageStore store;
  vkc::FrameReceiver receiver(store);
  ReferenceReceiver model;
  model.line.reserve(vkc::kFrameBufferSize);
  model.ended.reserve(vkc::kFrameBufferSize);
  for (std::size_t i = 0; i < size; ++i) {
    const int expected = model.feed(data[i]);
    const int got = receiver.decode_data_frame(data[i]);
    if (got != (expected != 0 ? 1 : 0)) __builtin_trap();
    if (expected != 0) checkStored(store, model.ended, expected);
    if (expected == 2) {
      if (!store.USB_FrameReceived) __builtin_trap();
      store.USB_FrameReceived = false;
    }
    // The request layer takes the stored acknowledgement now and then; the model follows.
    if (i % 97 == 0) store.USB_AckReceived = model.ackStored = false;
    if (store.USB_AckReceived != model.ackStored) __builtin_trap();
  }
}

// A frame built from the input's bytes: refused only when the payload is too long; otherwise
// start, address, sequence, payload and the model's CRC, ended by one carriage return.
void checkBuiltFrame(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t address = size > 0 ? data[0] : 0;
  const auto sequence = static_cast<std::uint16_t>(size * 131);
  const char* payload = reinterpret_cast<const char*>(data);
  const auto frame = vkc::BuildRequestFrame('%', address, static_cast<std::uint32_t>(size), payload, sequence);
  if (size > vkc::kMaxPayloadLength) {
    if (frame) __builtin_trap();
    return;
  }
  if (!frame) {
    // Refusing a payload is allowed only for one that could pass for framing on the wire.
    bool printable = true;
    for (std::size_t i = 0; i < size; ++i) printable = printable && data[i] >= 0x20 && data[i] < 0x7F && data[i] != '!' &&
                                                        data[i] != '#' && data[i] != '%';
    if (printable) __builtin_trap();
    return;
  }
  if (frame->length != size + 12) __builtin_trap();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] < 0x20 || data[i] >= 0x7F || data[i] == '!' || data[i] == '#' || data[i] == '%') __builtin_trap();
  }
  const char* bytes = frame->bytes.data();
  const std::size_t sealed = 7 + size;
  if (bytes[0] != '%' || referenceHex(bytes + 1, 2) != address || referenceHex(bytes + 3, 4) != sequence ||
      std::memcmp(bytes + 7, payload, size) != 0 || bytes[sealed + 4] != '\r') {
    __builtin_trap();
  }
  const std::uint16_t crc = referenceCrc(bytes, sealed);
  if (frame->crc != crc || referenceHex(bytes + sealed, 4) != crc) __builtin_trap();

  // Read back as a controller's reply with the same fields (its own start and CRC): the payload
  // returns whole when it holds no framing character.
  if (std::memchr(payload, '!', size) != nullptr || std::memchr(payload, '\r', size) != nullptr) return;
  std::string reply(bytes, sealed);
  reply[0] = '!';
  char digits[4];
  vkc::AddUiHex(digits, referenceCrc(reply.data(), sealed));
  reply.append(digits, 4);
  reply += '\r';
  vkc::ReceivedMessageStore store;
  vkc::FrameReceiver receiver(store);
  int completed = 0;
  for (char c : reply) completed += receiver.decode_data_frame(static_cast<std::uint8_t>(c));
  if (completed != 1) __builtin_trap();
  if (size == 0) {
    // Eleven characters: an acknowledgement, read as one.
    if (!store.USB_AckReceived || store.USB_FrameReceived) __builtin_trap();
    return;
  }
  if (!store.USB_FrameReceived || store.USB_FrameAdress != address || store.USB_FrameSequenceNr != sequence ||
      std::memcmp(store.USB_FrameData.data(), payload, size) != 0 || store.USB_FrameData[size] != 0) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkStream(data, size);
  checkBuiltFrame(data, size);
  return 0;
}
