/*
 * Keeps the device's state moving through time. advanceTo() does the work: it ends a reboot, runs
 * the live model in fixed steps and hands the new stretch to the recorder. The reboot calls only
 * set flags and deadlines that later advanceTo() calls act on, and status() is derived from the
 * same state.
 */
#include "sim/device.h"

namespace vkc::sim {
namespace {

constexpr SimTime kStep{static_cast<long>(LiveModel::kStepSeconds * 1e6)};
// Longest stretch the model catches up on; older time is skipped (nobody looked).
constexpr SimTime kMaxCatchUp = std::chrono::hours(2);

const char* const kDefaultTexts[12] = {
    // default, alternative, start-up text of line 1, then lines 2 to 4
    "CH1 {1000;1;2;6}C", "{ERRMSG}", "VKC Family",
    "CH2 {1000;2;2;6}C", "{ERRINF}", "Starting...",
    "Set {1010;1;2;6}C", "", "",
    "Set {1010;2;2;6}C", "", "",
};

}  // namespace

Device::Device(std::uint32_t seed) : model_(store_, seed) {
  for (std::size_t i = 0; i < texts_.size(); ++i) texts_[i] = std::string(kDefaultTexts[i]) + '\0';
  // The device has been on for a while when the simulator starts: no "Init" phase.
  poweredUpAt_ = -std::chrono::duration_cast<SimTime>(identity_.bootTime) - SimTime{1};
  speed_ = identity_.initialSpeed;
  syncIdentity();
}

void Device::syncIdentity() {
  store_.set(pid::kFirmwareVersion, 1, identity_.version);
  store_.set(pid::kFirmwareBuild, 1, identity_.build);
}

std::uint8_t Device::address() const { return static_cast<std::uint8_t>(store_.getInt(pid::kDeviceAddress, 1)); }

void Device::setAddress(std::uint8_t address) { store_.set(pid::kDeviceAddress, 1, address > 254 ? 254 : address); }

std::string* Device::displayText(std::uint16_t zrId, unsigned line) {
  if (zrId < kDisplayTextFirstId || zrId > kDisplayTextLastId || line < 1 || line > kDisplayLines) return nullptr;
  return &texts_[(zrId - kDisplayTextFirstId) + 3 * (line - 1)];
}

std::string Device::displayTextString(std::uint16_t zrId, unsigned line) const {
  const std::string* raw = const_cast<Device*>(this)->displayText(zrId, line);
  if (!raw) return {};
  return raw->substr(0, raw->find('\0'));
}

void Device::advanceTo(SimTime now) {
  if (now < now_) return;
  now_ = now;
  if (resetPending_ && now_ >= goSilentAt_) {
    resetPending_ = false;
    silent_ = true;
    // Counted from the planned moment, not from now_, so a late call does not lengthen the reboot.
    wakeAt_ = goSilentAt_ + std::chrono::duration_cast<SimTime>(identity_.rebootTime);
  }
  if (silent_) {
    if (now_ < wakeAt_) return;
    silent_ = false;
    // Must precede powerUp(), which takes its start times from modelTime_. One long call can cover
    // a whole reboot and then step the model from the wake time.
    modelTime_ = wakeAt_;
    powerUp();
  }
  lookupTables_.poll(*this);
  if (now_ - modelTime_ > kMaxCatchUp) modelTime_ = now_ - kMaxCatchUp;
  bool stepped = false;
  // A remainder shorter than one step is left for the next call.
  while (modelTime_ + kStep <= now_) {
    lookupTables_.step(*this, LiveModel::kStepSeconds);
    model_.step();
    modelTime_ += kStep;
    stepped = true;
  }
  if (stepped) {
    model_.publish();
    recorder_.advance(*this, std::chrono::duration<double>(modelTime_ - recordedTo_).count());
    recordedTo_ = modelTime_;
  }
}

void Device::powerUp() {
  poweredUpAt_ = modelTime_;
  speed_ = identity_.initialSpeed;
  model_.restart();
  lookupTables_.powerUp(*this);
  recorder_.reset();
  recordedTo_ = modelTime_;
  // An installed firmware changes the version, so syncIdentity() has to follow.
  if (auto installed = bootloader_.powerUp()) identity_.version = *installed;
  syncIdentity();
}

void Device::requestReboot(SimTime now) {
  resetPending_ = true;
  goSilentAt_ = now + std::chrono::duration_cast<SimTime>(identity_.resetGrace);
  // Without this branch the device would go on listening until the next advanceTo(), even to bytes
  // right behind the request.
  if (identity_.resetGrace.count() == 0) {
    // Silent at once; the acknowledgement already left.
    resetPending_ = false;
    silent_ = true;
    wakeAt_ = now + std::chrono::duration_cast<SimTime>(identity_.rebootTime);
  }
}

void Device::rebootNow(SimTime now) {
  // Cancels a reset still waiting out its grace, which would otherwise silence the device again.
  resetPending_ = false;
  silent_ = true;
  wakeAt_ = now + std::chrono::duration_cast<SimTime>(identity_.rebootTime);
}

DeviceStatus Device::status() const {
  if (bootloader_.active()) return DeviceStatus::Bootloader;
  if (resetPending_) return DeviceStatus::Resetting;
  // The order of the tests sets the priority: an error during the boot time still shows as Init.
  if (now_ - poweredUpAt_ < std::chrono::duration_cast<SimTime>(identity_.bootTime)) return DeviceStatus::Init;
  if (model_.inError()) return DeviceStatus::Error;
  if (model_.anyOutputRunning()) return DeviceStatus::Run;
  return DeviceStatus::Ready;
}

}  // namespace vkc::sim
