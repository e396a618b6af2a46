#pragma once
// Reading and writing the controller's values by parameter ID and instance: values, limits,
// display texts, ZrCom values and the device status. Every operation reports failure as true;
// failed value, limit and status requests also declare the connection lost (`CommError`).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "params/par_limits.h"

namespace vkc {

class DebugOutput;
class RequestLayer;
class Sleeper;

// A display text as the controller stores it: up to 231 characters and a terminating zero.
inline constexpr std::size_t kBigParBytes = 232;
using BigParBuffer = std::array<std::uint8_t, kBigParBytes>;

// The request channel of a ZrCom value request: the service features use service frames, the
// "Control" page and the remote interface control frames, which the controller also answers
// while service communication is switched off.
enum class ZrChannel { Service, Control };

// What a "?VM" reply says about a value: its type (0 float, 1 integer) and its value word.
struct ZrMetaData {
  std::uint8_t type = kParTypeInvalid;
  std::uint32_t value = 0;
};
// The type (characters 0-1) and value word (characters 30-37) of a "?VM" reply; nothing when
// the reply does not carry them as hexadecimal digits.
std::optional<ZrMetaData> ZR_ParseMetaData(std::string_view reply);

class ParameterAccess {
 public:
  // A device that answers every text write with an error is given up after this many tries,
  // or once it has refused them for kBigParSetTime: a controller that answers slowly would
  // otherwise hold the cycle for minutes with its refusals.
  static constexpr int kBigParSetAttempts = 501;
  static constexpr std::chrono::milliseconds kBigParSetTime{2000};

  ParameterAccess(RequestLayer& requests, DebugOutput& debug, Sleeper& sleeper)
      : requests_(requests), debug_(debug), sleeper_(sleeper) {}

  // The clock the retries of a text write are timed on (the system's steady clock unless a
  // test drives its own).
  using Clock = std::function<std::chrono::milliseconds()>;
  void setClock(Clock now) { now_ = std::move(now); }

  // "?PR": on failure `value` keeps what the caller put there.
  bool PAR_Get(std::uint32_t parId, std::uint8_t inst, std::uint32_t& value);
  // "PS" with a value word (a signed integer or a float's bit pattern).
  bool PAR_Set(std::uint32_t parId, std::uint8_t inst, std::uint32_t value);
  // "?PL"; Type 255 when the request failed.
  sParLimits PAR_GetLimit(std::uint32_t parId, std::uint8_t inst);
  // "?VB" into a zero-filled buffer; a failure is only logged and leaves the buffer as it was.
  bool BIG_PAR_Get(std::uint16_t zrId, std::uint8_t inst, BigParBuffer& buffer);
  // "VB" with `count` bytes (the text and its terminating zero, at most 232), retried while
  // the controller answers with an error; true when it was not acknowledged (the connection
  // is then declared lost).
  bool Big_PAR_Set(std::uint16_t zrId, std::uint8_t inst, const std::uint8_t* bytes, std::size_t count);
  // The ZrCom value requests. A failed request (for a write: any answer but success, for a
  // read also a reply too short for its fields) declares the connection lost.
  // "?VR": on failure `value` keeps what the caller put there.
  bool ZR_ValueGet(std::uint16_t zrId, std::uint8_t inst, std::uint32_t& value,
                   ZrChannel channel = ZrChannel::Service);
  // "VS" with a value word.
  bool ZR_ValueSet(std::uint16_t zrId, std::uint8_t inst, std::uint32_t value,
                   ZrChannel channel = ZrChannel::Service);
  // "?VL" on the control channel; on failure `limits` is left as it was.
  bool ZR_GetLimit(std::uint16_t zrId, std::uint8_t inst, sParLimits& limits);
  // A ZrCom request a remote client makes by number. An error answer of the controller is its
  // answer to that request, not a lost connection: a controller that answers is connected. Only
  // a request without a usable answer declares the connection lost.
  struct ZrAnswer {
    bool failed = false;                      // no usable answer: the connection was declared lost
    std::optional<std::uint8_t> errorNumber;  // the controller refused the request
  };
  // "?VM" on the control channel: `answer` receives the first `maxLength` characters of the
  // reply (ZR_ParseMetaData reads them); otherwise it is left as it was.
  ZrAnswer ZR_AskMetaData(std::uint16_t zrId, std::uint8_t inst, std::string& answer, std::size_t maxLength);
  // "VS" on the control channel; done once the controller acknowledged it.
  ZrAnswer ZR_AskValueSet(std::uint16_t zrId, std::uint8_t inst, std::uint32_t value);
  // "?DS" on the control channel while service communication is switched off, else service.
  bool GetDeviceStatus(std::uint8_t& status);

  RequestLayer& requests() { return requests_; }

  // Told the controller's error number when a ZrCom value request is answered with one, before
  // the connection is declared lost, so that the number can be shown where it was asked for.
  using ErrorAnswerListener = std::function<void(std::uint8_t errorNumber)>;
  void setErrorAnswerListener(ErrorAnswerListener listener) { errorAnswerListener_ = std::move(listener); }

 private:
  // Tells the listener of an error answer, then declares the connection lost.
  void reportFailure();
  std::uint8_t address() const;
  // A service request whose failure (for a write: any answer but success) also declares the
  // connection lost; true on failure.
  bool serviceQuery(const char* payload, std::size_t length);
  bool serviceSet(const char* payload, std::size_t length);
  // The same on either channel; a query's reply must also carry `replyDigits` hexadecimal
  // digits, or it answers nothing this tool can read.
  bool zrQuery(ZrChannel channel, const char* payload, std::size_t length, std::size_t replyDigits);
  bool zrSet(ZrChannel channel, const char* payload, std::size_t length);
  std::chrono::milliseconds now() const;

  RequestLayer& requests_;
  DebugOutput& debug_;
  Sleeper& sleeper_;
  ErrorAnswerListener errorAnswerListener_;
  Clock now_;
};

}  // namespace vkc
