/*
 * Connects the parameter store to one relay experiment per channel. A step takes start and cancel
 * requests from the store, advances the run and writes its status and progress back. Results are
 * written only at restart and on success, so earlier ones stay readable during a new run. Channels
 * count from 1, the array from 0.
 */
#include "sim/modules/autotune.h"

#include "sim/parameter_store.h"

namespace vkc::sim {

AutoTune::AutoTune(ParameterStore& store, double controllerStep)
    : store_(store), runs_{RelayExperiment(controllerStep), RelayExperiment(controllerStep)} {}

void AutoTune::restart() {
  for (unsigned ch = 1; ch <= kChannels; ++ch) {
    runs_[ch - 1].reset();
    publishState(ch);
    publishResults(ch);
  }
}

int AutoTune::step(unsigned channel, const TuneSignals& seen, double seconds) {
  RelayExperiment& run = runs_[channel - 1];
  bool changed = false;
  if (store_.getInt(tunevalue::kStart, channel) == 1) {
    // Left at 1, the request would start the run over on every step.
    store_.set(tunevalue::kStart, channel, 0);
    run.start(store_.getInt(tunevalue::kModelSpeed, channel) == 1 ? TuneModel::Slow : TuneModel::Fast);
    changed = true;
  }
  // Served after the start, so a cancel wins when both are set.
  if (store_.getInt(tunevalue::kCancel, channel) == 1) {
    store_.set(tunevalue::kCancel, channel, 0);
    run.cancel();
    changed = true;
  }
  // A cancelled run has already stopped; changed still lets its idle state be published.
  if (!run.running() && !changed) return 0;

  const int error = run.step(seen, seconds);
  publishState(channel);
  // The next step returns early, so a finished run publishes its results here once.
  if (run.status() == TuneStatus::Success) publishResults(channel);
  return error;
}

void AutoTune::publishState(unsigned channel) {
  const RelayExperiment& run = runs_[channel - 1];
  store_.set(tunevalue::kStatus, channel, static_cast<int>(run.status()));
  store_.set(tunevalue::kProgress, channel, run.progress());
}

void AutoTune::publishResults(unsigned channel) {
  const TuningResults& r = runs_[channel - 1].results();
  const struct {
    std::uint32_t id;
    double value;
  } values[] = {
      {tunevalue::kAmplitude2, r.amplitude2}, {tunevalue::kOutput2, r.output2}, {tunevalue::kKu, r.ku},
      {tunevalue::kTu, r.tu},                 {tunevalue::kKp, r.kp},           {tunevalue::kTi, r.ti},
      {tunevalue::kTd, r.td},                 {tunevalue::kCoarseRamp, r.coarseRamp},
      {tunevalue::kProximity, r.proximityWidth}, {tunevalue::kSlowKp, r.slowKp}, {tunevalue::kSlowTi, r.slowTi},
      {tunevalue::kDamping, r.damping},
  };
  for (const auto& v : values) store_.set(v.id, channel, v.value);
}

}  // namespace vkc::sim
