#include "params/parameter_access.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "controls/debug_output.h"
#include "link/frame_codec.h"
#include "link/request_layer.h"
#include "link/sleeper.h"

namespace vkc {
namespace {

constexpr std::uint32_t kBigParMaxBytesField = kBigParBytes;  // "largest byte count accepted"

// "?PR", "?PL" and "PS" share their head: the request, the ID and the instance.
std::size_t putIdAndInstance(char* out, const char* request, std::uint32_t parId, std::uint8_t inst) {
  // The ID takes eight digits and the instance two, hence the 10 added below: "?PR" gives a head
  // of 13 characters. The returned length is where the caller appends its own fields.
  const std::size_t head = std::char_traits<char>::length(request);
  std::copy_n(request, head, out);
  AddUlHex(out + head, parId);
  AddUcHex(out + head + 8, inst);
  return head + 10;
}

// Same layout as putIdAndInstance but with a 16-bit ID of four digits, so "?VR" gives 3 + 4 + 2 =
// 9 characters.
std::size_t putZrIdAndInstance(char* out, const char* request, std::uint16_t zrId, std::uint8_t inst) {
  const std::size_t head = std::char_traits<char>::length(request);
  std::copy_n(request, head, out);
  AddUiHex(out + head, zrId);
  AddUcHex(out + head + 4, inst);
  return head + 6;
}

// The first `count` characters are hexadecimal digits (a shorter text ends at its zero).
bool hexDigits(const char* text, std::size_t count) {
  // The terminating zero is no hexadecimal digit, so the loop stops there and does not read past a
  // short text. A count of 0 accepts any text.
  for (std::size_t i = 0; i < count; ++i) {
    // The cast is needed because isxdigit is undefined for negative values, which a plain char
    // above 127 can be.
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

// Read from the connection state at each request, so a changed address takes effect with the next
// one.
std::uint8_t ParameterAccess::address() const {
  return static_cast<std::uint8_t>(requests_.state().ServiceSWAddress);
}

bool ParameterAccess::serviceQuery(const char* payload, std::size_t length) {
  if (requests_.Service_Query(address(), static_cast<std::uint32_t>(length), payload)) {
    requests_.CommError();
    return true;
  }
  return false;
}

bool ParameterAccess::serviceSet(const char* payload, std::size_t length) {
  // The two layers' results read the opposite way round: a query returns true on failure, a set
  // returns a code that must equal kSetSuccess.
  if (requests_.Service_Set(address(), static_cast<std::uint32_t>(length), payload) != kSetSuccess) {
    requests_.CommError();
    return true;
  }
  return false;
}

bool ParameterAccess::PAR_Get(std::uint32_t parId, std::uint8_t inst, std::uint32_t& value) {
  char payload[16];
  const std::size_t length = putIdAndInstance(payload, "?PR", parId, inst);
  if (serviceQuery(payload, length)) return true;
  // Reached only after a successful query, so on failure the caller's value keeps what it held.
  value = HexToUl(requests_.USB_FrameData());
  return false;
}

bool ParameterAccess::PAR_Set(std::uint32_t parId, std::uint8_t inst, std::uint32_t value) {
  char payload[24];
  const std::size_t length = putIdAndInstance(payload, "PS", parId, inst);
  AddUlHex(payload + length, value);
  return serviceSet(payload, length + 8);
}

sParLimits ParameterAccess::PAR_GetLimit(std::uint32_t parId, std::uint8_t inst) {
  char payload[16];
  const std::size_t length = putIdAndInstance(payload, "?PL", parId, inst);
  // There is no separate failure result here; the default limits carry Type 255, which callers
  // must test before using Min and Max.
  if (serviceQuery(payload, length)) return {};
  const char* reply = requests_.USB_FrameData();
  sParLimits limits;
  // The reply holds two digits of type, then eight each for minimum and maximum, which puts them
  // at 0, 2 and 10.
  limits.Type = HexToUc(reply);
  limits.Min = HexToUl(reply + 2);
  limits.Max = HexToUl(reply + 10);
  return limits;
}

bool ParameterAccess::BIG_PAR_Get(std::uint16_t zrId, std::uint8_t inst, BigParBuffer& buffer) {
  char payload[24];
  std::size_t length = putZrIdAndInstance(payload, "?VB", zrId, inst);
  AddUlHex(payload + length, 0);
  AddUiHex(payload + length + 8, kBigParMaxBytesField);
  length += 12;
  if (requests_.Control_Query(address(), static_cast<std::uint32_t>(length), payload)) {
    // Unlike the PAR calls, a failed read is only logged here and CommError is not called.
    debug_.DebugMsg(QStringLiteral("BIG_PAR_Get Error"));
    return true;
  }
  const char* reply = requests_.USB_FrameData();
  // A count that claims more than the buffer takes is cut to the buffer.
  // A reply shorter than its count announces yields only the bytes it carries.
  const std::size_t replyLength = strnlen(reply, kFrameBufferSize);
  // The data starts at character 6 and takes two digits per byte: 26 characters carry (26 - 6) / 2
  // = 10 bytes, so a claimed count of 16 is cut to 10. The test for more than 6 keeps the unsigned
  // subtraction from wrapping on a short reply.
  const std::size_t carried = replyLength > 6 ? (replyLength - 6) / 2 : 0;
  const std::size_t count = std::min({static_cast<std::size_t>(HexToUi(reply)), kBigParBytes, carried});
  // Bytes of the buffer beyond the count keep their old content, and the count is not returned.
  HexToUcArray(reply + 6, buffer.data(), count);
  return false;
}

std::chrono::milliseconds ParameterAccess::now() const {
  if (now_) return now_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

bool ParameterAccess::Big_PAR_Set(std::uint16_t zrId, std::uint8_t inst, const std::uint8_t* bytes,
                                  std::size_t count) {
  count = std::min(count, kBigParBytes);
  char payload[22 + 2 * kBigParBytes];
  std::size_t length = putZrIdAndInstance(payload, "VB", zrId, inst);
  AddUlHex(payload + length, 0);
  AddUiHex(payload + length + 8, static_cast<std::uint32_t>(count));
  AddUcHex(payload + length + 12, 1);
  length += 14;
  AddScArrayHex(payload + length, bytes, count);
  length += 2 * count;

  const std::chrono::milliseconds start = now();
  for (int attempt = 1;; ++attempt) {
    const std::uint8_t result = requests_.Control_Set(address(), static_cast<std::uint32_t>(length), payload);
    sleeper_.sleepMs(1);
    if (attempt == kBigParSetAttempts || (result == kSetErrorAnswer && now() - start >= kBigParSetTime)) {
      requests_.CommError();
      return true;
    }
    if (result == kSetSuccess) return false;
    // No acknowledgement: the text may not have arrived, so it must stay for another write
    // rather than count as sent; like every other lost write, this ends the connection.
    if (result != kSetErrorAnswer) {
      requests_.CommError();
      return true;
    }
  }
}

// Succeeds only when the query worked and the reply starts with replyDigits hexadecimal digits. A
// malformed reply is logged and then takes the same failure path as a query that got no valid
// answer, so callers can decode without checking again.
bool ParameterAccess::zrQuery(ZrChannel channel, const char* payload, std::size_t length, std::size_t replyDigits) {
  const auto size = static_cast<std::uint32_t>(length);
  const bool failed = channel == ZrChannel::Service ? requests_.Service_Query(address(), size, payload)
                                                    : requests_.Control_Query(address(), size, payload);
  if (!failed && !hexDigits(requests_.USB_FrameData(), replyDigits)) {
    debug_.DebugMsg(QStringLiteral("%1: the reply \"%2\" does not carry the fields asked for")
                        .arg(QString::fromLatin1(payload, static_cast<qsizetype>(std::min<std::size_t>(length, 3))),
                             QString::fromLatin1(requests_.USB_FrameData())));
  } else if (!failed) {
    return false;
  }
  reportFailure();
  return true;
}

void ParameterAccess::reportFailure() {
  // The listener hears of a failure only when the device sent an error code, and before CommError
  // runs.
  if (const std::optional<std::uint8_t> error = requests_.lastErrorAnswer(); error && errorAnswerListener_) {
    errorAnswerListener_(*error);
  }
  requests_.CommError();
}

bool ParameterAccess::zrSet(ZrChannel channel, const char* payload, std::size_t length) {
  const auto size = static_cast<std::uint32_t>(length);
  const std::uint8_t result = channel == ZrChannel::Service ? requests_.Service_Set(address(), size, payload)
                                                            : requests_.Control_Set(address(), size, payload);
  if (result == kSetSuccess) return false;
  reportFailure();
  return true;
}

bool ParameterAccess::ZR_ValueGet(std::uint16_t zrId, std::uint8_t inst, std::uint32_t& value, ZrChannel channel) {
  char payload[16];
  const std::size_t length = putZrIdAndInstance(payload, "?VR", zrId, inst);
  // The eight digits asked for are exactly what HexToUl decodes next; a shorter reply counts as a
  // failure and leaves value untouched.
  if (zrQuery(channel, payload, length, 8)) return true;
  value = HexToUl(requests_.USB_FrameData());
  return false;
}

bool ParameterAccess::ZR_ValueSet(std::uint16_t zrId, std::uint8_t inst, std::uint32_t value, ZrChannel channel) {
  char payload[16];
  const std::size_t length = putZrIdAndInstance(payload, "VS", zrId, inst);
  AddUlHex(payload + length, value);
  return zrSet(channel, payload, length + 8);
}

bool ParameterAccess::ZR_GetLimit(std::uint16_t zrId, std::uint8_t inst, sParLimits& limits) {
  char payload[16];
  const std::size_t length = putZrIdAndInstance(payload, "?VL", zrId, inst);
  // 18 digits are the type, minimum and maximum together (2 + 8 + 8). In contrast to PAR_GetLimit,
  // failure is the return value and limits stays as it was.
  if (zrQuery(ZrChannel::Control, payload, length, 18)) return true;
  const char* reply = requests_.USB_FrameData();
  limits.Type = HexToUc(reply);
  limits.Min = HexToUl(reply + 2);
  limits.Max = HexToUl(reply + 10);
  return false;
}

ParameterAccess::ZrAnswer ParameterAccess::ZR_AskMetaData(std::uint16_t zrId, std::uint8_t inst, std::string& answer,
                                                           std::size_t maxLength) {
  char payload[16];
  const std::size_t length = putZrIdAndInstance(payload, "?VM", zrId, inst);
  if (requests_.Control_Query(address(), static_cast<std::uint32_t>(length), payload)) {
    if (const std::optional<std::uint8_t> refused = requests_.lastErrorAnswer()) return {false, refused};
    requests_.CommError();
    return {true, std::nullopt};
  }
  const char* reply = requests_.USB_FrameData();
  answer.assign(reply, strnlen(reply, std::min(maxLength, kFrameBufferSize)));
  return {};
}

ParameterAccess::ZrAnswer ParameterAccess::ZR_AskValueSet(std::uint16_t zrId, std::uint8_t inst, std::uint32_t value) {
  char payload[16];
  const std::size_t length = putZrIdAndInstance(payload, "VS", zrId, inst);
  AddUlHex(payload + length, value);
  const std::uint8_t result = requests_.Control_Set(address(), static_cast<std::uint32_t>(length + 8), payload);
  if (result == kSetSuccess) return {};
  if (result == kSetErrorAnswer) return {false, requests_.lastErrorAnswer()};
  requests_.CommError();
  return {true, std::nullopt};
}

std::optional<ZrMetaData> ZR_ParseMetaData(std::string_view reply) {
  constexpr std::size_t kValueAt = 30;
  // The value occupies characters 30 to 37, so at least 38 are needed. The size is tested first
  // because a string_view need not end in a zero that would stop hexDigits. The characters between
  // type and value are not examined.
  if (reply.size() < kValueAt + 8 || !hexDigits(reply.data(), 2) || !hexDigits(reply.data() + kValueAt, 8)) {
    return std::nullopt;
  }
  return ZrMetaData{HexToUc(reply.data()), HexToUl(reply.data() + kValueAt)};
}

bool ParameterAccess::GetDeviceStatus(std::uint8_t& status) {
  // This request carries no ID or instance, so its three characters are sent directly; on failure
  // status is left unchanged.
  if (requests_.ZR_Query(address(), 3, "?DS")) {
    requests_.CommError();
    return true;
  }
  status = HexToUc(requests_.USB_FrameData());
  return false;
}

}  // namespace vkc
