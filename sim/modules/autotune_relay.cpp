#include "sim/modules/autotune_relay.h"

#include <algorithm>
#include <cmath>

namespace vkc::sim {
namespace {

// The object counts as arrived within this distance of the target once the ramp is there.
constexpr double kArrivedBand = 0.5;
// It counts as settled while it stays this close to the target.
constexpr double kSettledBand = 0.05;
// Progress at the end of each phase, percent.
constexpr double kRampedProgress = 10.0;
constexpr double kHeldProgress = 20.0;
constexpr double kPreparedProgress = 30.0;
// A run that gains less than this much progress within the progress window has stalled.
constexpr double kProgressStep = 3.0;
// An output stuck at its limit for this share of the progress window cannot reach the target.
constexpr double kSaturationShare = 0.2;
constexpr double kSameValue = 1e-6;

bool atLimit(const TuneSignals& s) {
  return s.output <= s.lower + kSameValue || s.output >= s.upper - kSameValue;
}

}  // namespace

bool RelayExperiment::running() const {
  return status_ == TuneStatus::Ramping || status_ == TuneStatus::Preparing || status_ == TuneStatus::Acquiring;
}

std::optional<double> RelayExperiment::relayOutput() const {
  if (!running() || !relayOn_) return std::nullopt;
  return relayHigh_ ? steady_ + relayStep_ : steady_ - relayStep_;
}

double RelayExperiment::settleTime() const { return model_ == TuneModel::Slow ? 60.0 : 5.0; }

double RelayExperiment::progressWindow() const { return model_ == TuneModel::Slow ? 3600.0 : 300.0; }

void RelayExperiment::reset() {
  *this = RelayExperiment(controllerStep_);
}

void RelayExperiment::start(TuneModel model) {
  const TuningResults kept = results_;  // the last results stay readable until new ones exist
  reset();
  results_ = kept;
  model_ = model;
  beginRamping();
}

void RelayExperiment::cancel() {
  if (!running()) return;
  status_ = TuneStatus::Idle;
  progress_ = 0.0;
  relayOn_ = false;
}

void RelayExperiment::beginRamping() {
  status_ = TuneStatus::Ramping;
  progress_ = 0.0;
  progressMark_ = 0.0;
  startDistance_.reset();
  saturatedFor_ = 0.0;
  relayOn_ = false;
}

int RelayExperiment::fail(int error) {
  status_ = TuneStatus::Error;
  relayOn_ = false;
  return error;
}

int RelayExperiment::step(const TuneSignals& s, double seconds) {
  if (!running()) return 0;
  now_ += seconds;
  if (!s.controlling) return fail(kTuneErrorNotControlling);
  if (status_ != TuneStatus::Ramping && std::abs(s.target - target_) > kSameValue) beginRamping();  // a new target

  int error = 0;
  switch (status_) {
    case TuneStatus::Ramping: error = stepRamping(s, seconds); break;
    case TuneStatus::Preparing: error = stepPreparing(s, seconds); break;
    case TuneStatus::Acquiring: error = stepAcquiring(s); break;
    default: break;
  }
  if (error != 0) return fail(error);
  if (!running()) return 0;  // finished this step
  return watchProgress(seconds);
}

int RelayExperiment::watchProgress(double seconds) {
  sinceMark_ += seconds;
  if (progress_ < progressMark_) progressMark_ = progress_;  // fell back (a new target): count from here
  if (progress_ >= progressMark_ + kProgressStep) {
    progressMark_ = progress_;
    sinceMark_ = 0.0;
  }
  return sinceMark_ > progressWindow() ? fail(kTuneErrorNoProgress) : 0;
}

int RelayExperiment::stepRamping(const TuneSignals& s, double seconds) {
  const double distance = std::abs(s.measured - s.target);
  if (!startDistance_) startDistance_ = distance;
  saturatedFor_ = atLimit(s) ? saturatedFor_ + seconds : 0.0;
  if (saturatedFor_ > kSaturationShare * progressWindow()) return kTuneErrorNotControlling;

  const double span = *startDistance_ - kArrivedBand;
  const double covered = span > 0.0 ? std::clamp((*startDistance_ - distance) / span, 0.0, 1.0) : 1.0;
  progress_ = std::max(progress_, kRampedProgress * covered);
  if (std::abs(s.nominal - s.target) <= kSameValue && distance <= kArrivedBand) {
    status_ = TuneStatus::Preparing;
    progress_ = kRampedProgress;
    target_ = s.target;
    heldFor_ = 0.0;
    outputIntegral_ = 0.0;
  }
  return 0;
}

int RelayExperiment::stepPreparing(const TuneSignals& s, double seconds) {
  if (!relayOn_) {
    // Hold the target and measure the output that keeps it there.
    if (std::abs(s.measured - s.target) <= kSettledBand) {
      heldFor_ += seconds;
      outputIntegral_ += s.output * seconds;
    } else {
      heldFor_ = 0.0;
      outputIntegral_ = 0.0;
    }
    // A hold that starts over does not take progress back: the run is no further from its end.
    const double held = std::min(heldFor_ / settleTime(), 1.0);
    progress_ = std::max(progress_, kRampedProgress + (kHeldProgress - kRampedProgress) * held);
    if (heldFor_ < settleTime()) return 0;
    steady_ = outputIntegral_ / heldFor_;
    headroom_ = std::min(s.upper - steady_, steady_ - s.lower);
    relayStep_ = std::min(kRelayStep, headroom_);
    if (relayStep_ < kMinRelayStep) return kTuneErrorNotControlling;  // in its limitation
    relayOn_ = true;
    relayHigh_ = s.measured <= s.target;
    downSwitches_ = 0;
    return 0;
  }
  // The relay drives; the first cycles only let the oscillation find its rhythm.
  if (!switchRelay(s)) return 0;
  ++downSwitches_;
  progress_ = kHeldProgress + (kPreparedProgress - kHeldProgress) * downSwitches_ / kSettlingCycles;
  if (downSwitches_ < kSettlingCycles) return 0;
  status_ = TuneStatus::Acquiring;
  progress_ = kPreparedProgress;
  previous_.reset();
  agreeing_ = 0;
  failedAttempts_ = 0;
  beginCycle(s.measured);
  return 0;
}

bool RelayExperiment::switchRelay(const TuneSignals& s) {
  if (relayHigh_ && s.measured > s.target + kHysteresis) {
    relayHigh_ = false;
    return true;
  }
  if (!relayHigh_ && s.measured < s.target - kHysteresis) relayHigh_ = true;
  return false;
}

void RelayExperiment::beginCycle(double measured) {
  cycleStart_ = now_;
  cycleMax_ = measured;
  cycleMin_ = measured;
  cycleSteepest_ = 0.0;
  lastMeasured_ = measured;
}

int RelayExperiment::stepAcquiring(const TuneSignals& s) {
  cycleMax_ = std::max(cycleMax_, s.measured);
  cycleMin_ = std::min(cycleMin_, s.measured);
  cycleSteepest_ = std::max(cycleSteepest_, std::abs(s.measured - lastMeasured_) / controllerStep_);
  lastMeasured_ = s.measured;

  if (switchRelay(s)) {
    const double steepest = cycleSteepest_;
    const Cycle cycle{cycleMax_ - cycleMin_, now_ - cycleStart_};
    beginCycle(s.measured);
    if (const int error = takeCycle(cycle)) return error;
    steepest_ = agreeing_ == 1 ? steepest : std::max(steepest_, steepest);
    if (agreeing_ >= kMeasuredCycles) {
      finish();
      return 0;
    }
  }
  // Within a cycle, progress moves on by the share of the expected period that has passed.
  const double share = previous_ ? std::min((now_ - cycleStart_) / previous_->period, 0.95) : 0.0;
  progress_ = kPreparedProgress + (100.0 - kPreparedProgress) * (agreeing_ + share) / kMeasuredCycles;
  return 0;
}

int RelayExperiment::takeCycle(const Cycle& cycle) {
  if (previous_) {
    auto differs = [](double value, double before) { return std::abs(value - before) > kMaxDiscrepancy * before; };
    const bool amplitudeOff = differs(cycle.amplitude2, previous_->amplitude2);
    const bool periodOff = differs(cycle.period, previous_->period);
    if (amplitudeOff || periodOff) {
      if (++failedAttempts_ >= kMaxFailedAttempts) return amplitudeOff ? kTuneErrorAmplitude : kTuneErrorPeriod;
      agreeing_ = 0;  // a new attempt, starting from this cycle
      sumAmplitude2_ = 0.0;
      sumPeriod_ = 0.0;
    }
  }
  previous_ = cycle;
  ++agreeing_;
  sumAmplitude2_ += cycle.amplitude2;
  sumPeriod_ += cycle.period;
  return 0;
}

void RelayExperiment::finish() {
  RelayMeasurement m;
  m.amplitude2 = sumAmplitude2_ / agreeing_;
  m.output2 = 2.0 * relayStep_;
  m.period = sumPeriod_ / agreeing_;
  m.hysteresis = kHysteresis;
  m.steepestSlope = steepest_;
  m.headroom = headroom_;
  results_ = tuningRules(m, controllerStep_);
  status_ = TuneStatus::Success;
  progress_ = 100.0;
  relayOn_ = false;
}

}  // namespace vkc::sim
