#pragma once
// The simulated controller's lookup-table executor: takes the downloaded pages and the
// check, and runs a (sub-)table on a channel. It ramps the channel's target temperature
// (linear, sine), waits (a time, for ever, until the temperature is stable), repeats the
// repetition field, switches the live output and sets parameters; misuse raises the
// device errors 180 (unknown instruction) and 181 (misused instruction). Start, cancel,
// status and the executed record go through ZrCom values 52000 to 52012.

#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/modules/lookup_table_memory.h"

namespace vkc::sim {

class Device;

// ZrCom numbers of the executor's values (instance = channel).
namespace lutvalue {
inline constexpr std::uint16_t kStart = 52000;
inline constexpr std::uint16_t kCancel = 52001;
inline constexpr std::uint16_t kStatus = 52002;
inline constexpr std::uint16_t kIndex = 52003;
inline constexpr std::uint16_t kTableId = 52010;
inline constexpr std::uint16_t kRepetitions = 52012;
}  // namespace lutvalue

// Channel status (ZrCom 52002).
inline constexpr int kLutExecuting = 4;
inline constexpr int kLutSubTableNotFound = 6;
// Device errors of the executor.
inline constexpr int kLutErrorUnknownInstruction = 180;
inline constexpr int kLutErrorMisuse = 181;

struct LookupTableSettings {
  // Every Nth page or check request is answered "busy" (0: never), for testing the tool's waiting.
  unsigned busyEvery = 0;
};

class LookupTables {
 public:
  static constexpr unsigned kChannels = 2;

  LookupTableSettings& settings() { return settings_; }
  const LookupTableMemory& memory() const { return memory_; }

  // "?LT1": the answer digit, '2' taken or '1' busy. A page stops every run: the table changes.
  char page(Device& device, std::size_t page, std::span<const std::uint8_t, LookupTableMemory::kPageBytes> bytes);
  // "?LT2": '0' table intact, '1' busy (analysing), '3' refused (no EOF record or a CRC mismatch).
  char check(Device& device);
  // Serves the start and cancel requests written since the last call.
  void poll(Device& device);
  // One fixed step of every executing channel.
  void step(Device& device, double seconds);
  // Power-up: the table memory is volatile; nothing executes.
  void powerUp(Device& device);

  int status(unsigned channel) const;

 private:
  enum class Wait { None, Time, Forever, Stable, Ramp };
  struct Run {
    bool executing = false;
    bool notFound = false;  // status 6 until the next start or download
    bool subTable = false;  // ends at TABLE_INFO END, else at EOF
    std::size_t index = 0;  // record being executed
    unsigned targetInstance = 0;  // of SET_FLOAT / SET_INT; 0 = the executing channel
    std::int32_t repetitions = 1;
    bool inRepeat = false;
    std::size_t repeatStart = 0;
    std::int32_t repeatsLeft = 0;
    Wait wait = Wait::None;
    double waitLeft = 0.0;  // seconds
    bool sine = false;
    double rampFrom = 0.0, rampTo = 0.0, rampSeconds = 0.0, rampElapsed = 0.0;
  };

  bool busy();
  void start(Device& device, unsigned channel);
  void stopAll();
  // Runs the record at the run's index; returns true when it blocks (a wait or a ramp).
  bool execute(Device& device, unsigned channel, Run& run);
  bool executeRepeat(const LutRecord& r, Run& run);
  bool setParameter(Device& device, unsigned channel, const LutRecord& r, Run& run);
  bool startRamp(Device& device, unsigned channel, Run& run, double from, double to, double seconds, bool sine);
  // Advances a blocking record; true when it is done (the run goes on with the next record).
  bool advanceWait(Device& device, unsigned channel, Run& run, double seconds);
  void fail(Device& device, unsigned channel, Run& run, int error);
  void publish(Device& device);

  LookupTableSettings settings_;
  LookupTableMemory memory_;
  Run runs_[kChannels];
  std::uint64_t requests_ = 0;
};

}  // namespace vkc::sim
