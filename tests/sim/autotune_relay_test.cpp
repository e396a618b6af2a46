// The relay experiment on scripted temperatures: what it measures from an oscillation, and
// how it fails on one that never comes or keeps changing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <tuple>
#include <vector>

#include "sim/modules/autotune_relay.h"

namespace vkc::sim::test {
namespace {

constexpr double kStep = 0.01;
constexpr double kTarget = 30.0;
constexpr double kSteady = 10.0;  // the output that holds the target

// Feeds the experiment a temperature that `wave` gives for the time since the relay took
// over (the target exactly before), with the relay's output or the steady one; up to
// `seconds`, or until the run ends. The device error it ended with, if any.
struct ScriptedRun {
  explicit ScriptedRun(TuneModel model = TuneModel::Fast) { experiment.start(model); }

  int run(double seconds, const std::function<double(double)>& wave) {
    for (double t = 0; t < seconds && experiment.running(); t += kStep) {
      const std::optional<double> relay = experiment.relayOutput();
      if (relay && !relayFrom) relayFrom = t;
      outputs.push_back(relay.value_or(kSteady));
      TuneSignals s;
      s.controlling = true;
      s.target = kTarget;
      s.nominal = kTarget;
      s.output = outputs.back();
      s.measured = relayFrom ? wave(t - *relayFrom) : kTarget;
      elapsed = t;
      if (const int error = experiment.step(s, kStep)) return error;
    }
    return 0;
  }

  RelayExperiment experiment{kStep};
  std::optional<double> relayFrom;
  std::vector<double> outputs;
  double elapsed = 0.0;
};

double sine(double amplitude, double period, double t) {
  return kTarget + amplitude * std::sin(2 * std::numbers::pi * t / period);
}

TEST(AutoTuneRelay, MeasuresAmplitudeAndPeriodOfASteadyOscillation) {
  ScriptedRun r;
  const double amplitude = 0.15;
  const double period = 4.0;
  ASSERT_EQ(r.run(120, [&](double t) { return sine(amplitude, period, t); }), 0);
  ASSERT_EQ(r.experiment.status(), TuneStatus::Success);
  EXPECT_DOUBLE_EQ(r.experiment.progress(), 100.0);
  EXPECT_FALSE(r.experiment.relayOutput());

  // The relay switched 25 % above and below the output measured while the target held.
  EXPECT_NEAR(*std::max_element(r.outputs.begin(), r.outputs.end()), kSteady + RelayExperiment::kRelayStep, 1e-9);
  EXPECT_NEAR(*std::min_element(r.outputs.begin(), r.outputs.end()), kSteady - RelayExperiment::kRelayStep, 1e-9);

  const TuningResults& res = r.experiment.results();
  EXPECT_NEAR(res.amplitude2, 2 * amplitude, 0.002);
  EXPECT_DOUBLE_EQ(res.output2, 2 * RelayExperiment::kRelayStep);
  EXPECT_NEAR(res.tu, period, 0.02);
  const double e = RelayExperiment::kHysteresis;
  EXPECT_NEAR(res.ku, 4 * RelayExperiment::kRelayStep / (std::numbers::pi * std::sqrt(amplitude * amplitude - e * e)), 0.5);
  // The 5 s hold of the fast model, then the settling cycles (the first ends as soon as the
  // temperature rises through the band) and the measured ones.
  const int cycles = RelayExperiment::kSettlingCycles - 1 + RelayExperiment::kMeasuredCycles;
  EXPECT_NEAR(r.elapsed, 5 + cycles * period, 0.5);
}

TEST(AutoTuneRelay, SlopeAndHeadroomSetTheRamp) {
  ScriptedRun r;
  ASSERT_EQ(r.run(120, [](double t) { return sine(0.1, 5.0, t); }), 0);
  const TuningResults& res = r.experiment.results();
  // Steepest slope of the sine: 2 pi A / P; headroom 90 % from the steady 10 % to +100 %.
  const double slope = 2 * std::numbers::pi * 0.1 / 5.0;
  EXPECT_NEAR(res.coarseRamp, 0.5 * slope * 90.0 / RelayExperiment::kRelayStep, 0.01);
  EXPECT_NEAR(res.proximityWidth, res.coarseRamp * 5.0 / 2, 0.02);
  EXPECT_GT(res.damping, 0.0);
  EXPECT_LT(res.damping, 1.0);
}

TEST(AutoTuneRelay, FailsWhenTheOscillationNeverComesOrKeepsChanging) {
  struct Case {
    const char* what;
    std::function<double(double)> wave;
    int error;
  } cases[] = {
      {"the temperature does not move", [](double) { return kTarget; }, kTuneErrorNoProgress},
      {"every other cycle twice as high",
       [](double t) { return sine(static_cast<int>(t / 4.0) % 2 ? 0.3 : 0.1, 4.0, t); }, kTuneErrorAmplitude},
      {"every other cycle twice as long",
       [](double t) {
         const double pair = std::fmod(t, 12.0);  // a 4 s cycle, then an 8 s one
         return pair < 4.0 ? sine(0.1, 4.0, pair) : sine(0.1, 8.0, pair - 4.0);
       },
       kTuneErrorPeriod},
  };
  for (const Case& c : cases) {
    ScriptedRun r;
    EXPECT_EQ(r.run(1000, c.wave), c.error) << c.what;
    EXPECT_EQ(r.experiment.status(), TuneStatus::Error) << c.what;
    EXPECT_FALSE(r.experiment.relayOutput()) << c.what;
  }
}

TEST(AutoTuneRelay, TheSlowModelWaitsLongerForProgress) {
  for (const auto& [model, hold, window] : {std::tuple{TuneModel::Fast, 5.0, 300.0}, {TuneModel::Slow, 60.0, 3600.0}}) {
    ScriptedRun r(model);
    // The relay takes over after the hold; then nothing moves until the window has passed.
    EXPECT_EQ(r.run(window - 10, [](double) { return kTarget; }), 0);
    ASSERT_TRUE(r.relayFrom);
    EXPECT_NEAR(*r.relayFrom, hold, 0.05);
    EXPECT_EQ(r.run(100, [](double) { return kTarget; }), kTuneErrorNoProgress);
  }
}

TEST(AutoTuneRelay, StopsWhenTheControllerStopsOrHasNoRoom) {
  RelayExperiment stopped(kStep);
  stopped.start(TuneModel::Fast);
  TuneSignals off;
  off.controlling = false;
  EXPECT_EQ(stopped.step(off, kStep), kTuneErrorNotControlling);

  // The target holds with the output 2 % above its lower limit: no room for the relay.
  RelayExperiment cramped(kStep);
  cramped.start(TuneModel::Fast);
  TuneSignals s;
  s.controlling = true;
  s.target = s.nominal = s.measured = kTarget;
  s.lower = 0.0;
  s.output = 2.0;
  int error = 0;
  for (int i = 0; i < 1000 && error == 0; ++i) error = cramped.step(s, kStep);
  EXPECT_EQ(error, kTuneErrorNotControlling);

  // An output stuck at its limit far from the target.
  RelayExperiment saturated(kStep);
  saturated.start(TuneModel::Fast);
  s.measured = kTarget - 10;
  s.output = s.upper;
  error = 0;
  double t = 0;
  for (; t < 100 && error == 0; t += kStep) error = saturated.step(s, kStep);
  EXPECT_EQ(error, kTuneErrorNotControlling);
  EXPECT_NEAR(t, 60.0, 0.1);
}

TEST(AutoTuneRelay, CancelAndANewStartBeginAgain) {
  ScriptedRun r;
  r.run(10, [](double t) { return sine(0.1, 4.0, t); });
  ASSERT_TRUE(r.experiment.running());
  ASSERT_TRUE(r.experiment.relayOutput());
  r.experiment.cancel();
  EXPECT_EQ(r.experiment.status(), TuneStatus::Idle);
  EXPECT_EQ(r.experiment.progress(), 0.0);
  EXPECT_FALSE(r.experiment.relayOutput());

  r.experiment.start(TuneModel::Fast);
  EXPECT_EQ(r.experiment.status(), TuneStatus::Ramping);
  r.relayFrom.reset();
  ASSERT_EQ(r.run(120, [](double t) { return sine(0.1, 4.0, t); }), 0);
  EXPECT_EQ(r.experiment.status(), TuneStatus::Success);
}

}  // namespace
}  // namespace vkc::sim::test
