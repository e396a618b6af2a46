#include "sim/modules/recorder_memory.h"

#include <algorithm>

#include "sim/catalogue.h"
#include "sim/device.h"

namespace vkc::sim {

double Recorder::period(int controlSpeed, int deviceType) {
  switch (controlSpeed) {
    case 1: return deviceType == 4412 ? 1.0 / 90.0 : 1.0 / 80.0;
    case 2: return 1.0;
    default: return 0.1;
  }
}

void Recorder::advance(Device& device, double seconds) {
  const ParameterStore& store = device.parameters();
  const double step = period(store.getInt(pid::kControlSpeed, 1), store.getInt(pid::kDeviceType, 1));
  // Positions count every sample of the stretch, even those the ring cannot keep, so a
  // reader sees the true loss; the device's own catch-up limit bounds the loop.
  dueIn_ -= seconds;
  while (dueIn_ <= 0.0) {
    sample(device);
    dueIn_ += step;
  }
}

void Recorder::sample(Device& device) {
  const ParameterStore& store = device.parameters();
  auto& s = ring_[next_ % kCapacity];
  for (unsigned ch = 1; ch <= 2; ++ch) {
    s[3 * (ch - 1)] = static_cast<float>(store.get(pid::kObjectTemp, ch));
    s[3 * (ch - 1) + 1] = static_cast<float>(store.get(pid::kActualCurrent, ch));
    s[3 * (ch - 1) + 2] = static_cast<float>(store.get(pid::kControlVariable, ch));
  }
  ++next_;
  stored_ = std::min(stored_ + 1, kCapacity);
}

void Recorder::reset() {
  next_ = 0;
  stored_ = 0;
  dueIn_ = 0.0;
}

Recorder::Chunk Recorder::read(unsigned channel, std::uint16_t from, unsigned count) const {
  Chunk c;
  const std::uint16_t waiting = static_cast<std::uint16_t>(next_ - from);
  if (waiting > stored_) {
    // Overwritten (or a position from the future): restart at the oldest sample kept.
    c.next = static_cast<std::uint16_t>(next_ - stored_);
    c.more = stored_ > 0;
    return c;
  }
  const unsigned n = std::min<unsigned>({count, kMaxValuesPerAnswer, waiting});
  c.values.reserve(n);
  for (unsigned j = 0; j < n; ++j) {
    c.values.push_back(ring_[static_cast<std::uint16_t>(from + j) % kCapacity][channel - 1]);
  }
  c.next = static_cast<std::uint16_t>(from + n);
  c.more = c.next != next_;
  return c;
}

}  // namespace vkc::sim
