#pragma once
// The simulated controller's auto tuning of both channels, as its values show it: the tool
// writes the model speed, start and cancel (ZrCom 51002, 51000, 51001; instance = channel)
// and reads status, progress and the results (51010 to 51024). The live model steps it after
// each physics step and lets the relay drive a channel's output while its experiment runs.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/modules/autotune_relay.h"

namespace vkc::sim {

class ParameterStore;

// Service identifiers of the tuning values: 0x01020320 + (ZrCom number - 51000), live
// values per channel; start, cancel and the model speed are writable.
namespace tunevalue {
inline constexpr std::uint32_t kStart = 0x01020320;        // 51000
inline constexpr std::uint32_t kCancel = 0x01020321;       // 51001
inline constexpr std::uint32_t kModelSpeed = 0x01020322;   // 51002
inline constexpr std::uint32_t kAmplitude2 = 0x0102032A;   // 51010
inline constexpr std::uint32_t kOutput2 = 0x0102032B;      // 51011
inline constexpr std::uint32_t kKu = 0x0102032C;           // 51012
inline constexpr std::uint32_t kTu = 0x0102032D;           // 51013
inline constexpr std::uint32_t kKp = 0x0102032E;           // 51014
inline constexpr std::uint32_t kTi = 0x0102032F;           // 51015
inline constexpr std::uint32_t kTd = 0x01020330;           // 51016
inline constexpr std::uint32_t kCoarseRamp = 0x01020331;   // 51017
inline constexpr std::uint32_t kProximity = 0x01020332;    // 51018
inline constexpr std::uint32_t kStatus = 0x01020334;       // 51020
inline constexpr std::uint32_t kProgress = 0x01020335;     // 51021
inline constexpr std::uint32_t kSlowKp = 0x01020336;       // 51022
inline constexpr std::uint32_t kSlowTi = 0x01020337;       // 51023
inline constexpr std::uint32_t kDamping = 0x01020338;      // 51024
}  // namespace tunevalue

class AutoTune {
 public:
  static constexpr unsigned kChannels = 2;

  AutoTune(ParameterStore& store, double controllerStep);

  // Power-up: both channels idle, results 0.
  void restart();
  // The output the relay imposes on a channel's next step, while its experiment drives it.
  std::optional<double> relayOutput(unsigned channel) const { return runs_[channel - 1].relayOutput(); }
  // After each model step: serves a start or cancel written since, steps the channel's run and
  // shows its state; the device error a failed run raises, else 0.
  int step(unsigned channel, const TuneSignals& seen, double seconds);

  const RelayExperiment& run(unsigned channel) const { return runs_[channel - 1]; }

 private:
  void publishState(unsigned channel);
  void publishResults(unsigned channel);

  ParameterStore& store_;
  std::array<RelayExperiment, kChannels> runs_;
};

}  // namespace vkc::sim
