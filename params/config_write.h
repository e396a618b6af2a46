#pragma once
// "Write Config" as the cycle carries it out: the guard's preparation, the closing steps, the
// write of every entry, then the device address on its own after all others (the display
// texts included) so that nothing goes to an address the controller has left, and the tool
// follows the controller to the address written. One status line tells what was left out and
// where the controller now answers.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vkc {

class ControlModel;
class DebugOutput;
class ParameterEngine;
struct BoundRow;
struct LinkState;

class ConfigWrite {
 public:
  // Makes the tool address the controller at `address` from now on.
  using FollowAddress = std::function<void(std::int32_t address)>;

  ConfigWrite(ControlModel& controls, LinkState& link, ParameterEngine& params, DebugOutput& debug,
              FollowAddress followAddress);

  enum class Outcome {
    Written,        // everything sent (or left out on purpose)
    CalledOff,      // the guard called it off before anything was sent
    LinkLost,       // the connection broke
    AddressMoved,   // the address was written; the tool follows (or reconnects at) the new one
  };
  Outcome run();

 private:
  // Writes the address entry, if any; the note for the status line when the address changed.
  std::optional<QString> writeDeviceAddress(bool& moved);

  ControlModel& controls_;
  LinkState& link_;
  ParameterEngine& params_;
  DebugOutput& debug_;
  FollowAddress followAddress_;
  const BoundRow* addressRow_ = nullptr;
};

}  // namespace vkc
