#include "sim/modules/autotune_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vkc::sim {

TuningResults tuningRules(const RelayMeasurement& m, double controllerStep) {
  TuningResults r;
  r.amplitude2 = m.amplitude2;
  r.output2 = m.output2;
  const double a = m.amplitude2 / 2.0;
  const double d = m.output2 / 2.0;

  // Ultimate gain from the describing function of a relay with hysteresis: the first
  // harmonic of a +-d square wave is 4d/pi, and with a hysteresis e the oscillation of
  // amplitude a lags it by asin(e/a), which leaves sqrt(a^2 - e^2) in phase.
  const double inPhase = std::sqrt(std::max(a * a - m.hysteresis * m.hysteresis, 1e-12));
  r.ku = 4.0 * d / (std::numbers::pi * inPhase);
  r.tu = m.period;

  // Fast PID: Ziegler and Nichols' closed-cycle rule, quick with some overshoot.
  r.kp = 0.6 * r.ku;
  r.ti = 0.5 * r.tu;
  r.td = 0.125 * r.tu;
  // Slow PI: Tyreus and Luyben's rule, for loads that must not overshoot much; no D part.
  r.slowKp = r.ku / 3.2;
  r.slowTi = 2.2 * r.tu;

  // Coarse ramp: half the slope the whole output headroom would drive, scaled up from the
  // steepest slope the relay step reached, so the controller keeps half its range to correct.
  if (d > 0.0) r.coarseRamp = 0.5 * m.steepestSlope * m.headroom / d;
  // Proximity width: the ramp slows down over the distance it covers in half a period, the
  // time the loop needs to brake without overshoot.
  r.proximityWidth = r.coarseRamp * r.tu / 2.0;

  // D part damping: a first-order filter of time constant Td/8 on the D part, written as the
  // weight of the previous filter value in each controller step.
  const double filterTime = r.td / 8.0;
  r.damping = filterTime > 0.0 ? std::exp(-controllerStep / filterTime) : 0.0;
  return r;
}

}  // namespace vkc::sim
