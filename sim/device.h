#pragma once
// The simulated controller's state as its request modules see it: identity, parameters,
// display texts, live model, bootloader, lookup tables, power state and serial speed. Not thread-safe; the
// Controller (and the servers above it) serialise access.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "sim/live_model.h"
#include "sim/modules/bootloader_state.h"
#include "sim/modules/lookup_table_executor.h"
#include "sim/modules/recorder_memory.h"
#include "sim/parameter_store.h"

namespace vkc::sim {

using SimTime = std::chrono::microseconds;  // time since the simulator was created

inline constexpr char kDefaultIdent[] = "4471-VKC SW G01     ";
// The code a read-out protection change must carry to be taken (the firmware's own number).
inline constexpr std::uint32_t kDefaultRdpCode = 0x5244504Cu;

struct Identity {
  std::string ident = kDefaultIdent;
  std::uint16_t version = 512;  // firmware version x 100 (5.12)
  std::uint16_t build = 53;
  std::uint16_t branchId = 1;
  std::array<std::uint16_t, 6> uniqueId{0x0043, 0x0025, 0x3331, 0x5716, 0x3833, 0x3337};
  std::chrono::milliseconds rebootTime{1000};  // silent after "RS"
  std::chrono::milliseconds bootTime{300};     // device status "Init" after power-up
  std::chrono::milliseconds resetGrace{0};     // status "Resetting..." between "RS" and going silent
  std::uint32_t initialSpeed = 57600;
  std::uint8_t rdpLevel = 0;  // read-out protection of the microcontroller, 0 to 2; kept over reboots
  std::uint32_t rdpCode = kDefaultRdpCode;
};

enum class DeviceStatus : std::uint8_t { Init = 0, Ready = 1, Run = 2, Error = 3, Bootloader = 4, Resetting = 5 };

class Device {
 public:
  explicit Device(std::uint32_t seed = 1);

  Identity& identity() { return identity_; }
  const Identity& identity() const { return identity_; }
  // Version and build are also live values; call after changing them.
  void syncIdentity();

  ParameterStore& parameters() { return store_; }
  const ParameterStore& parameters() const { return store_; }
  LiveModel& model() { return model_; }

  // Own address: the device-address setting (0 to 254).
  std::uint8_t address() const;
  void setAddress(std::uint8_t address);

  // The twelve display texts (ZrCom 6024 to 6026, lines 1 to 4) as raw bytes, each at most
  // 232 bytes including the terminating zero.
  std::string* displayText(std::uint16_t zrId, unsigned line);
  std::string displayTextString(std::uint16_t zrId, unsigned line) const;

  // Time. Runs the live model up to `now` in fixed steps; handles the end of a reboot.
  void advanceTo(SimTime now);
  SimTime now() const { return now_; }

  // Reboot: after `grace` the device goes silent for the reboot time, then powers up at
  // the initial speed with its settings kept and live values restarted.
  void requestReboot(SimTime now);
  void rebootNow(SimTime now);
  bool silent() const { return silent_; }

  DeviceStatus status() const;

  // Serial speed: the initial speed after power-up, changed by "CS".
  std::uint32_t serialSpeed() const { return speed_; }
  void setSerialSpeed(std::uint32_t speed) { speed_ = speed; }

  Bootloader& bootloader() { return bootloader_; }
  LookupTables& lookupTables() { return lookupTables_; }
  Recorder& recorder() { return recorder_; }

 private:
  void powerUp();

  Identity identity_;
  ParameterStore store_;
  LiveModel model_;
  Bootloader bootloader_;
  LookupTables lookupTables_;
  Recorder recorder_;
  std::array<std::string, 12> texts_;
  SimTime now_{0};
  SimTime modelTime_{0};
  SimTime recordedTo_{0};  // model time up to which the recorder has sampled
  SimTime poweredUpAt_;
  SimTime goSilentAt_{-1};
  SimTime wakeAt_{0};
  bool resetPending_ = false;
  bool silent_ = false;
  std::uint32_t speed_ = 57600;
};

}  // namespace vkc::sim
