#pragma once
// "Write Config" as the cycle carries it out: the connected controller is asked for its serial
// number, the entries made for another controller (or converter) are set aside, then the
// guard's preparation, the closing steps, the write of every other entry, and the device
// address on its own after all others (the display texts included) so that nothing goes to an
// address the controller has left. The tool follows the controller to the address written,
// unless the controller refused it. One status line tells what was left out or kept and where
// the controller now answers.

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
    AddressRefused, // the controller answered the address with an error; the tool stays
  };
  Outcome run();
  // The status line's text of the last run that had something to say (empty: none).
  const QString& lastNote() const { return lastNote_; }

 private:
  enum class AddressResult { Unchanged, Moved, Refused };
  // Writes the address entry, if any; the note for the status line when the address changed
  // or was refused.
  std::optional<QString> writeDeviceAddress(AddressResult& result);

  ControlModel& controls_;
  LinkState& link_;
  ParameterEngine& params_;
  DebugOutput& debug_;
  FollowAddress followAddress_;
  const BoundRow* addressRow_ = nullptr;
  QString lastNote_;
};

}  // namespace vkc
