#pragma once
// Reading and writing the controller's values by parameter ID and instance: values, limits,
// display texts, ZrCom values and the device status. Every operation reports failure as true;
// failed value, limit and status requests also declare the connection lost (`CommError`).

#include <array>
#include <cstddef>
#include <cstdint>

#include "params/par_limits.h"

namespace vkc {

class DebugOutput;
class RequestLayer;
class Sleeper;

// A display text as the controller stores it: up to 231 characters and a terminating zero.
inline constexpr std::size_t kBigParBytes = 232;
using BigParBuffer = std::array<std::uint8_t, kBigParBytes>;

class ParameterAccess {
 public:
  // A device that answers every text write with an error is given up after this many tries.
  static constexpr int kBigParSetAttempts = 501;

  ParameterAccess(RequestLayer& requests, DebugOutput& debug, Sleeper& sleeper)
      : requests_(requests), debug_(debug), sleeper_(sleeper) {}

  // "?PR": on failure `value` keeps what the caller put there.
  bool PAR_Get(std::uint32_t parId, std::uint8_t inst, std::uint32_t& value);
  // "PS" with a value word (a signed integer or a float's bit pattern).
  bool PAR_Set(std::uint32_t parId, std::uint8_t inst, std::uint32_t value);
  // "?PL"; Type 255 when the request failed.
  sParLimits PAR_GetLimit(std::uint32_t parId, std::uint8_t inst);
  // "?VB" into a zero-filled buffer; a failure is only logged and leaves the buffer as it was.
  bool BIG_PAR_Get(std::uint16_t zrId, std::uint8_t inst, BigParBuffer& buffer);
  // "VB" with `count` bytes (the text and its terminating zero, at most 232), retried while
  // the controller answers with an error.
  bool Big_PAR_Set(std::uint16_t zrId, std::uint8_t inst, const std::uint8_t* bytes, std::size_t count);
  // "VS" on the service channel.
  bool ZR_ValueSet(std::uint16_t zrId, std::uint8_t inst, std::uint32_t value);
  // "?DS" on the control channel while service communication is switched off, else service.
  bool GetDeviceStatus(std::uint8_t& status);

  RequestLayer& requests() { return requests_; }

 private:
  std::uint8_t address() const;
  // A service request whose failure (for a write: any answer but success) also declares the
  // connection lost; true on failure.
  bool serviceQuery(const char* payload, std::size_t length);
  bool serviceSet(const char* payload, std::size_t length);

  RequestLayer& requests_;
  DebugOutput& debug_;
  Sleeper& sleeper_;
};

}  // namespace vkc
