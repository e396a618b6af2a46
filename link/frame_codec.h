#pragma once
// ZrCom frame codec: CRC-16/XMODEM, fixed-width hexadecimal field codecs, request frame
// building and the byte-by-byte receiver with its received-message store.
// Pure C++: no Qt, no allocation on the receive path.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vkc {

inline constexpr char kStartControl = '#';
inline constexpr char kStartService = '%';
inline constexpr char kStartReply = '!';
inline constexpr char kCarriageReturn = '\r';

inline constexpr std::size_t kFrameBufferSize = 600;
inline constexpr std::size_t kMaxPayloadLength = 587;  // 12 framing bytes + payload + terminating zero fit 600

// One step of CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR).
std::uint16_t CalcCRC(std::uint16_t crc, std::uint8_t byte);
// CRC over a whole buffer, starting from 0.
std::uint16_t CalcCRCOver(const char* data, std::size_t length);

// Encoders write fixed-width upper-case digits at `out`, most significant first, no terminator.
void AddDigitHex(char* out, std::uint8_t value);
void AddUcHex(char* out, std::uint8_t value);
void AddUiHex(char* out, std::uint32_t value);  // low 16 bits only
void AddUlHex(char* out, std::uint32_t value);
void AddSlHex(char* out, std::int32_t value);
void AddFloatHex(char* out, float value);
void AddScArrayHex(char* out, const std::uint8_t* bytes, std::size_t count);

// Decoders read a fixed number of characters and check nothing: a non-hex character reads as 0.
std::uint8_t HEXtoNr(char digit);
std::uint8_t HEXtoChar(char high, char low);
std::uint8_t HexToDigit(const char* in);
std::uint8_t HexToUc(const char* in);
std::uint32_t HexToUi(const char* in);
std::uint32_t HexToUl(const char* in);
float HexToFloat(const char* in);
void HexToUcArray(const char* in, std::uint8_t* bytes, std::size_t count);

// A request frame as it goes on the wire: 12 + n bytes, ended by a carriage return.
struct RequestFrame {
  std::array<char, kFrameBufferSize> bytes{};
  std::size_t length = 0;
  std::uint16_t crc = 0;
};

// Why a payload cannot go into a request frame. The controller ends a frame at a carriage
// return and starts one at "#" or "%" wherever it sees them, so a payload holding such a byte
// would smuggle a frame of its own onto the wire; every field the tool sends is printable
// ASCII (numbers and texts alike are hex digits), so nothing else is needed either.
enum class PayloadFault { None, TooLong, LineEnd, FrameStart, NotPrintable };

struct PayloadCheck {
  PayloadFault fault = PayloadFault::None;
  std::size_t position = 0;  // of the first refused byte (0 for TooLong)
  bool ok() const { return fault == PayloadFault::None; }
};

PayloadCheck CheckRequestPayload(const char* payload, std::uint32_t payloadLength);

// Builds a request frame. A payload that CheckRequestPayload refuses gives no frame.
std::optional<RequestFrame> BuildRequestFrame(char start, std::uint8_t address, std::uint32_t payloadLength,
                                              const char* payload, std::uint16_t sequenceNumber);

// The received-message store: the last completed reply frame and the last acknowledgement,
// each kept until the request layer consumes it.
struct ReceivedMessageStore {
  bool USB_FrameReceived = false;
  std::uint8_t USB_FrameSource = 0;
  std::uint8_t USB_FrameAdress = 0;
  std::uint32_t USB_FrameSequenceNr = 0;
  std::array<char, kFrameBufferSize> USB_FrameData{};

  bool USB_AckReceived = false;
  std::uint8_t USB_AckSource = 0;
  std::uint8_t USB_AckAdress = 0;
  std::uint32_t USB_AckSequenceNr = 0;
  std::uint32_t USB_AckChecksum = 0;
};

// Sees every line the receiver ends with a carriage return, before it is checked: a protocol
// trace must show what arrived, not only what was accepted.
class ReceivedLineTap {
 public:
  virtual void lineReceived(const char* bytes, std::size_t length) = 0;

 protected:
  ~ReceivedLineTap() = default;
};

// Assembles replies byte by byte into a ReceivedMessageStore.
class FrameReceiver {
 public:
  explicit FrameReceiver(ReceivedMessageStore& store) : store_(store) {}

  // nullptr (the default) taps nothing.
  void setTap(ReceivedLineTap* tap) { tap_ = tap; }

  // Feeds one byte; returns 1 when it completed an acknowledgement or a valid reply frame.
  int decode_data_frame(std::uint8_t byte);

  // Forgets a partly assembled message (for example when a link is taken over anew).
  void reset() { SER_frame_Buffer_ctr = 0; }

 private:
  int finishMessage();

  ReceivedMessageStore& store_;
  ReceivedLineTap* tap_ = nullptr;
  std::array<char, kFrameBufferSize> SER_frame_Buffer{};
  std::uint32_t SER_frame_Buffer_ctr = 0;
};

// 8-bit string helpers used by the debug monitor log.
std::size_t GetCharStrLength(const char* text);

}  // namespace vkc
