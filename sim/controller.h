#pragma once
// The simulated controller as a byte stream endpoint: bytes from the tool in, reply bytes
// out. Owns the device state, the request dispatch, the faults and the clock. Not
// thread-safe: servers that run it on their own thread guard it with a mutex.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "sim/device.h"
#include "sim/dispatcher.h"
#include "sim/faults.h"
#include "sim/protocol.h"

namespace vkc::sim {

struct ControllerOptions {
  std::uint32_t seed = 1;
  bool manualClock = false;
  // How many times faster than the wall clock the device's time runs (>= 1): everything timed
  // on it (the thermal model, tuning, tables, reboots, flash busy, answer delays) speeds up.
  double timeScale = 1.0;
};

class Controller {
 public:
  explicit Controller(ControllerOptions options = {});

  // Bytes from the tool; every complete request is handled at once.
  void receive(std::string_view bytes);
  // Reply bytes that are due now (a late-answer fault holds replies back until their time).
  std::string takeOutput();
  // When the next held-back reply falls due, if any.
  std::optional<SimTime> nextOutputDue() const;

  // Clock: the wall clock, or a manual clock that only advance() moves.
  void useManualClock();
  bool manualClock() const { return manual_; }
  void advance(std::chrono::milliseconds delta);
  SimTime now() const;
  // Wall time until the device's clock reaches `due` (zero once it has).
  std::chrono::microseconds wallTimeUntil(SimTime due) const;

  Faults& faults() { return faults_; }
  // Arms `fault` from the next request on (replacing one armed before).
  void arm(ArmedFault fault) { faults_.armed = std::move(fault); }

  // Wire time: every answer is held back by the time its request and itself take on a
  // serial line at the device's current speed (10 bits a byte), as a real link would.
  void setWireTime(bool on) { wireTime_ = on; }

  // Identity settings.
  void setIdent(std::string ident) { device_.identity().ident = std::move(ident); }
  const std::string& ident() const { return device_.identity().ident; }
  void setVersion(std::uint16_t versionTimes100);
  std::uint16_t version() const { return device_.identity().version; }
  void setBuild(std::uint16_t build);
  void setBranchId(std::uint16_t branch) { device_.identity().branchId = branch; }
  void setUniqueId(const std::array<std::uint16_t, 6>& id) { device_.identity().uniqueId = id; }
  void setAddress(std::uint8_t address) { device_.setAddress(address); }
  std::uint8_t address() const { return device_.address(); }
  void setRebootTime(std::chrono::milliseconds t) { device_.identity().rebootTime = t; }
  void setInitialSpeed(std::uint32_t speed);

  // Parameter values by service identifier and instance (tests check that a write arrived).
  std::optional<double> parameter(std::uint32_t id, unsigned instance = 1);
  bool setParameter(std::uint32_t id, unsigned instance, double value);
  std::string displayText(std::uint16_t zrId, unsigned line) const { return device_.displayTextString(zrId, line); }

  DeviceStatus status();
  // Reboot at once, as after "RS" but without the request.
  void rebootNow();
  bool rebooting();

  // Transport hooks.
  void connectionOpened();               // a new client: partial input and pending output are dropped
  bool disconnectRequested() const { return disconnect_; }
  std::uint32_t serialSpeed() const { return device_.serialSpeed(); }

  // Called with '<' and the request bytes, '>' and the reply bytes, '!' and a note.
  void setLogger(std::function<void(char, std::string_view)> logger) { logger_ = std::move(logger); }
  // A transport's note for the log ('!').
  void note(std::string_view text) {
    if (logger_) logger_('!', text);
  }

  Device& device() { return device_; }
  const Dispatcher& dispatcher() const { return dispatcher_; }
  std::uint64_t requestCount() const { return requests_; }

 private:
  void handle(const Request& request);
  // The armed fault that hits this request, if it hits it (counting it).
  const ArmedFault* armedHit(const Request& request);
  Answer answerFor(const Request& request);
  void queue(std::string bytes, SimTime due);
  bool chance(double probability);
  void sync();

  Device device_;
  Dispatcher dispatcher_;
  RequestAssembler assembler_;
  Faults faults_;
  std::mt19937 faultRng_;
  bool manual_ = false;
  SimTime manualNow_{0};
  std::chrono::steady_clock::time_point start_;
  double timeScale_ = 1.0;
  struct Pending {
    SimTime due;
    std::string bytes;
  };
  std::deque<Pending> output_;
  std::uint64_t requests_ = 0;
  std::uint64_t connectionRequests_ = 0;
  bool disconnect_ = false;
  bool wireTime_ = false;
  std::function<void(char, std::string_view)> logger_;
};

}  // namespace vkc::sim
