#pragma once
// From a relay experiment's measured oscillation to the settings the simulated controller
// recommends. The rules are ours, chosen for a Peltier stage (an integrating object behind
// small lags); each is stated where it is computed.

namespace vkc::sim {

// What the relay experiment measured, averaged over its accepted cycles.
struct RelayMeasurement {
  double amplitude2 = 0.0;   // 2a: peak-to-peak object temperature, degrees
  double output2 = 0.0;      // 2d: peak-to-peak relay output, percent
  double period = 0.0;       // Tu: seconds from one cycle to the next
  double hysteresis = 0.0;   // the relay switches this far above and below the target, degrees
  double steepestSlope = 0.0;  // steepest temperature change under the relay step, degrees/s
  double headroom = 0.0;     // output left between the steady output and the nearer limit, percent
};

struct TuningResults {
  double amplitude2 = 0.0;  // 51010
  double output2 = 0.0;     // 51011
  double ku = 0.0;          // 51012, %/degree
  double tu = 0.0;          // 51013, s
  double kp = 0.0;          // 51014 fast PID
  double ti = 0.0;          // 51015
  double td = 0.0;          // 51016
  double coarseRamp = 0.0;  // 51017, degrees/s
  double proximityWidth = 0.0;  // 51018, degrees
  double slowKp = 0.0;      // 51022 slow PI
  double slowTi = 0.0;      // 51023
  double damping = 0.0;     // 51024, D part PT1 coefficient per controller step
};

// `controllerStep`: seconds between two runs of the channel's temperature controller.
TuningResults tuningRules(const RelayMeasurement& m, double controllerStep);

}  // namespace vkc::sim
