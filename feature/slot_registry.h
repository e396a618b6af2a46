#pragma once
// Steps in named slots that run in the slots' fixed order. Features add their steps to the
// slot where they belong; a slot may hold several steps (run in the order added) or none.

#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace vkc {

// `Slot` is an enumeration whose last enumerator is `Count`.
template <typename Slot>
class SlotRegistry {
 public:
  using Step = std::function<void()>;

  void add(Slot slot, Step step) { steps_[index(slot)].push_back(std::move(step)); }

  // Puts `step` in place of whatever the slot holds; an empty step leaves the slot empty.
  // Tests use it to stand in for one part of the cycle.
  void replace(Slot slot, Step step) {
    auto& steps = steps_[index(slot)];
    steps.clear();
    if (step) steps.push_back(std::move(step));
  }

  void run(Slot slot) const {
    for (const Step& step : steps_[index(slot)]) step();
  }

  // Every slot, in order.
  void runAll() const {
    for (std::size_t i = 0; i < steps_.size(); ++i) run(static_cast<Slot>(i));
  }

 private:
  static constexpr std::size_t index(Slot slot) { return static_cast<std::size_t>(slot); }

  std::array<std::vector<Step>, index(Slot::Count)> steps_;
};

// The parts of one communication cycle, in the order the cycle knows them.
enum class CycleSlot {
  ETH_ComManagement,
  FTDI_ComManagement,
  PAR_ConfigValidate,
  BootloaderRun,
  ResetTheDevice,
  PAR_ConfigCyclicRead,
  ServiceEvents,
  ServiceSpecialFunctions,
  AutoTune_Run,
  LUT_Run,
  GetFlashStatus,
  FastGraph_Run,
  ControlEvents,
  Debug_WriteMonitorDataToFile,
  DSO_Run,
  SetStateInfo,
  SeSoTCP_Run,
  CalculateMonitorCHxActualOutputPower,
  Count
};
using CycleSlots = SlotRegistry<CycleSlot>;

// What a full service connection sets up before the user works with it, in this order.
enum class AfterConnectStep {
  ControllerIdentity,  // the serial number the entries made from now on belong to
  ExpertDefaults,
  ReadLimits,
  ReadAll,
  UniqueId,
  EnableActions,  // buttons that need values read from the controller
  Count
};
using AfterConnectSteps = SlotRegistry<AfterConnectStep>;

}  // namespace vkc
