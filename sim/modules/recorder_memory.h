#pragma once
// The simulated controller's recorder: samples its six live channels (per channel object
// temperature, output current, control variable) at the control speed of channel 1 into a
// ring addressed by a 16-bit position, served by "?RS". Record mode and record id
// (ZrCom 52309 / 52308) are kept for the tool to write and read back; their meaning is the
// firmware's, so the simulator records the same way whatever they hold.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vkc::sim {

class Device;

inline constexpr std::uint16_t kRecorderZrId = 52310;      // 0xCC56, instances 1 to 6
inline constexpr std::uint16_t kRecordModeZrId = 52309;    // 0xCC55
inline constexpr std::uint16_t kRecordIdZrId = 52308;      // 0xCC54

class Recorder {
 public:
  static constexpr unsigned kChannels = 6;
  // Samples kept: 45 s at the fastest rate, far more than one cycle of the tool needs.
  static constexpr std::size_t kCapacity = 4096;
  static constexpr unsigned kMaxValuesPerAnswer = 50;

  // Sample period of the control speed of channel 1 (0: 10/s, 1: 80/s or 90/s on type 4412, 2: 1/s).
  static double period(int controlSpeed, int deviceType);

  // Takes the samples due in the `seconds` that just passed, from the published live values.
  void advance(Device& device, double seconds);
  // Power-up: the ring is volatile and starts again at position 0.
  void reset();

  // Position the next sample takes.
  std::uint16_t position() const { return next_; }

  struct Chunk {
    std::uint16_t next = 0;  // position after the values
    bool more = false;       // more samples are waiting after `next`
    std::vector<float> values;
  };
  // Up to `count` values of `channel` (1 to 6) from `from`. A position older than the ring
  // holds (overwritten) answers no values and the oldest position kept, with more data
  // waiting, so the reader skips the lost stretch without mislabelling samples.
  Chunk read(unsigned channel, std::uint16_t from, unsigned count) const;

  std::uint32_t recordMode = 0;
  std::uint32_t recordId = 0;

 private:
  void sample(Device& device);

  std::vector<std::array<float, kChannels>> ring_ = std::vector<std::array<float, kChannels>>(kCapacity);
  std::uint16_t next_ = 0;
  std::size_t stored_ = 0;  // samples in the ring, up to kCapacity
  double dueIn_ = 0.0;      // seconds to the next sample
};

}  // namespace vkc::sim
