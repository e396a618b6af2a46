// A user tunes channel 1 of the simulated controller from the window and takes the results
// over; with them the channel settles to a new target faster than with the controller's
// default settings.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "sim/catalogue.h"
#include "tests/params/engine_fixture.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr double kTuningTarget = 30.0;
constexpr double kNewTarget = 35.0;
constexpr double kBand = 0.1;

// Steps the target of channel 1 and follows the object temperature for two minutes: the time
// after which it stays within kBand of the new target.
double settlingSeconds(sim::Controller& sim, double target) {
  sim.setParameter(sim::pid::kTargetTemp, 1, target);
  const milliseconds sample(50);
  double lastOutside = 0.0;
  for (int i = 1; i <= 2400; ++i) {
    sim.advance(sample);
    if (std::abs(*sim.parameter(sim::pid::kObjectTemp, 1) - target) > kBand) lastOutside = i * 0.05;
  }
  return lastOutside;
}

// Runs the window's cycle every `period` of simulated time until `done` or `maxCycles`.
template <typename Done>
bool cycleUntil(Form1Harness& h, Done done, int maxCycles, milliseconds period = milliseconds(200)) {
  for (int i = 0; i < maxCycles; ++i) {
    h.sim.advance(period);
    h.form.CommunicationManagement();
    if (done()) return true;
  }
  return false;
}

TEST(AutoTuningRun, TunedSettingsSettleFasterThanTheDefaults) {
  // The controller's defaults, for comparison: settled at the tuning target, then the step.
  double defaultSeconds = 0.0;
  {
    sim::Controller plain{sim::ControllerOptions{1, true}};
    plain.setParameter(sim::pid::kTargetTemp, 1, kTuningTarget);
    plain.setParameter(sim::pid::kOutputEnable, 1, 1);
    plain.advance(seconds(120));
    defaultSeconds = settlingSeconds(plain, kNewTarget);
  }

  Form1Harness h;
  h.connect();
  // Channel 1 on, controlling to the tuning target, as the user sets it on the window.
  h.control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  Control& enable = h.control("comboBox_PAR_TEC_EN1");
  enable.setSelectedIndex(static_cast<int>(enable.items().indexOf(QStringLiteral("Static ON"))));
  h.control("button_WriteConfig").click();
  h.form.CommunicationManagement();
  ASSERT_EQ(h.sim.parameter(sim::pid::kOutputEnable, 1), 1.0);

  h.control("button_AutoTune_Tuning_Start").click();
  Control& status = h.control("label_AutoTune_Status");
  int readsRequested = 0;
  const bool succeeded = cycleUntil(h, [&] {
    if (h.form.flags().gbButton_ReadConfig_Clicked) ++readsRequested;
    return status.text() == QLatin1String("Success. Tuning Complete!");
  }, 3000);
  ASSERT_TRUE(succeeded) << status.text().toStdString();
  EXPECT_EQ(readsRequested, 1);  // the end of the run asks for the configuration
  EXPECT_EQ(h.control("progressBar_AutoTune").value(), 100);
  EXPECT_NE(h.control("label_AutoTune_Kp").text(), QStringLiteral("0.000 %/°C"));

  h.control("button_AutoTune_Copy").click();
  h.form.CommunicationManagement();  // the copy fills the boxes and asks for "Write Config"
  h.form.CommunicationManagement();  // which writes them
  const double kp = *h.sim.parameter(sim::pid::kKp, 1);
  EXPECT_NEAR(kp, *h.sim.parameter(0x0102032E, 1), 1e-3 * kp);  // the fast PID's Kp
  EXPECT_GT(*h.sim.parameter(sim::pid::kTd, 1), 0.0);
  EXPECT_NE(*h.sim.parameter(sim::pid::kCoarseRamp, 1), 1.0);

  h.sim.advance(seconds(60));
  ASSERT_NEAR(*h.sim.parameter(sim::pid::kObjectTemp, 1), kTuningTarget, kBand);
  const double tunedSeconds = settlingSeconds(h.sim, kNewTarget);

  std::printf("settling time to +-%.1f K after a step from %.0f to %.0f degrees: defaults %.2f s, tuned %.2f s\n", kBand,
              kTuningTarget, kNewTarget, defaultSeconds, tunedSeconds);
  ::testing::Test::RecordProperty("default_settling_s", std::to_string(defaultSeconds));
  ::testing::Test::RecordProperty("tuned_settling_s", std::to_string(tunedSeconds));
  EXPECT_LT(tunedSeconds, defaultSeconds);
  EXPECT_GT(tunedSeconds, 0.0);
}

}  // namespace
}  // namespace vkc::test
