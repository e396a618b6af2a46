#pragma once
// One channel's auto tuning as the simulated controller runs it: the temperature controller
// brings the object to its target (status 1), holds it there while the steady output is
// measured (2), then a relay takes the output over, switching it a fixed step above and below
// that steady output whenever the temperature leaves a small band around the target. Once the
// oscillation has found its rhythm, whole cycles are measured (3) until four in a row agree;
// their amplitude and period give the recommended settings (4). The device errors 170 to 173
// end a run that makes no progress, whose cycles keep disagreeing, or whose controller is not
// running or has no room to move (10).

#include <optional>

#include "sim/modules/autotune_rules.h"

namespace vkc::sim {

enum class TuneStatus { Idle = 0, Ramping = 1, Preparing = 2, Acquiring = 3, Success = 4, Error = 10 };
// The "thermal model speed" the tool writes: how long the stage takes to settle.
enum class TuneModel { Fast = 0, Slow = 1 };

// Device errors of a failed run.
inline constexpr int kTuneErrorNoProgress = 170;
inline constexpr int kTuneErrorAmplitude = 171;
inline constexpr int kTuneErrorPeriod = 172;
inline constexpr int kTuneErrorNotControlling = 173;

// What the experiment sees of its channel after a model step.
struct TuneSignals {
  bool controlling = false;  // the output runs under the temperature controller
  double measured = 0.0;     // object temperature as the controller measures it
  double target = 0.0;
  double nominal = 0.0;      // the ramp's nominal temperature
  double output = 0.0;       // the output that step, percent (the controller's or the relay's)
  double lower = -100.0;     // the output's limits, percent
  double upper = 100.0;
};

class RelayExperiment {
 public:
  // The relay's step above and below the steady output, and the least step worth trying.
  static constexpr double kRelayStep = 25.0;
  static constexpr double kMinRelayStep = 5.0;
  // The relay switches this far above and below the target.
  static constexpr double kHysteresis = 0.02;
  // Cycles that only let the oscillation settle, and agreeing cycles that are measured.
  static constexpr int kSettlingCycles = 2;
  static constexpr int kMeasuredCycles = 4;
  // Two cycles disagree when amplitude or period differ by more than this fraction; this many
  // disagreements end the run.
  static constexpr double kMaxDiscrepancy = 0.4;
  static constexpr int kMaxFailedAttempts = 3;

  // `controllerStep`: seconds between two runs of the channel's temperature controller.
  explicit RelayExperiment(double controllerStep) : controllerStep_(controllerStep) {}

  // A start while a run goes on starts over.
  void start(TuneModel model);
  void cancel();
  // Power-up: idle, no results.
  void reset();
  // After each model step of `seconds`: the device error the run failed with, else 0.
  int step(const TuneSignals& s, double seconds);

  // The output the relay imposes on the next step, while it drives the channel.
  std::optional<double> relayOutput() const;
  TuneStatus status() const { return status_; }
  bool running() const;
  double progress() const { return progress_; }
  const TuningResults& results() const { return results_; }

 private:
  struct Cycle {
    double amplitude2 = 0.0;
    double period = 0.0;
  };

  int stepRamping(const TuneSignals& s, double seconds);
  int stepPreparing(const TuneSignals& s, double seconds);
  int stepAcquiring(const TuneSignals& s);
  void beginRamping();
  // Switches the relay when the temperature leaves the band; true when it switched down, which
  // closes a cycle.
  bool switchRelay(const TuneSignals& s);
  void beginCycle(double measured);
  // A closed cycle: agrees with the previous one, or fails the attempt.
  int takeCycle(const Cycle& cycle);
  void finish();
  int fail(int error);
  int watchProgress(double seconds);
  double settleTime() const;
  double progressWindow() const;

  double controllerStep_;
  TuneStatus status_ = TuneStatus::Idle;
  TuneModel model_ = TuneModel::Fast;
  double progress_ = 0.0;
  TuningResults results_;
  double now_ = 0.0;  // seconds since the start

  // Ramping
  std::optional<double> startDistance_;
  double saturatedFor_ = 0.0;
  // Preparing
  double target_ = 0.0;
  double heldFor_ = 0.0;
  double outputIntegral_ = 0.0;
  double steady_ = 0.0;
  double headroom_ = 0.0;
  double relayStep_ = 0.0;
  bool relayOn_ = false;
  bool relayHigh_ = false;
  int downSwitches_ = 0;
  // The cycle being measured
  double cycleStart_ = 0.0;
  double cycleMax_ = 0.0;
  double cycleMin_ = 0.0;
  double cycleSteepest_ = 0.0;
  double lastMeasured_ = 0.0;
  // Acquiring
  std::optional<Cycle> previous_;
  int agreeing_ = 0;
  double sumAmplitude2_ = 0.0;
  double sumPeriod_ = 0.0;
  double steepest_ = 0.0;
  int failedAttempts_ = 0;
  // Progress watch
  double progressMark_ = 0.0;
  double sinceMark_ = 0.0;
};

}  // namespace vkc::sim
