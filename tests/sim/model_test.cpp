// The live model: temperature control, static output, errors, determinism.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/catalogue.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Runs the simulated controller's thermal and electrical model on a clock the tests move by hand,
// so minutes of device time pass without waiting. The usual path is to write targets and limits,
// enable the output, advance the clock and then read the live values back. Settings go in before
// the output enable, so the model starts under them. value() dereferences what parameter()
// returns, so the id and instance must exist; the instance defaults to channel 1.
double value(Controller& c, std::uint32_t id, unsigned inst = 1) { return *c.parameter(id, inst); }

TEST(SimModel, SettlesAtTheTargetInTemperatureControllerMode) {
  // One target on each side of the 25 degree start, so that both cooling and heating are covered.
  struct Case {
    float target;
  } cases[] = {{10.0f}, {45.0f}};
  for (const auto& c : cases) {
    SimFixture f;
    // These settings go in as frames and must be acknowledged, which covers the protocol path as
    // well; the other tests here call setParameter directly.
    ASSERT_TRUE(f.ask(psFloat(pid::kTargetTemp, 1, c.target)).ack);
    ASSERT_TRUE(f.ask(psPayload(pid::kInputMode, 1, 2)).ack);
    ASSERT_TRUE(f.ask(psPayload(pid::kOutputEnable, 1, 1)).ack);
    f.sim.advance(seconds(5));
    // It is on its way: ramping, current flowing in the right direction.
    double ramp = value(f.sim, pid::kRampNominalTemp);
    EXPECT_NE(ramp, 25.0);
    EXPECT_GT(std::abs(value(f.sim, pid::kActualCurrent)), 0.1);
    // 30 steps of 10 s give the loop 300 s of device time to settle.
    for (int i = 0; i < 30; ++i) f.sim.advance(seconds(10));
    EXPECT_NEAR(value(f.sim, pid::kObjectTemp), c.target, 0.05) << c.target;
    EXPECT_FLOAT_EQ(value(f.sim, pid::kRampNominalTemp), c.target);
    EXPECT_FLOAT_EQ(value(f.sim, pid::kTargetTempLive), c.target);
    EXPECT_EQ(value(f.sim, pid::kStabilityState), 2);
    EXPECT_EQ(f.ask("?DS").data, "02");
    EXPECT_EQ(value(f.sim, pid::kErrorNumber), 0);
    // Channel 2 stayed off at ambient.
    EXPECT_NEAR(value(f.sim, pid::kObjectTemp, 2), 25.0, 0.1);
    EXPECT_EQ(value(f.sim, pid::kActualCurrent, 2), 0.0);
  }
}

TEST(SimModel, CoolingDrawsCurrentWithinTheLimits) {
  SimFixture f;
  f.sim.setParameter(pid::kTargetTemp, 1, -5.0);
  f.sim.setParameter(pid::kCurrentLimit, 1, 1.5);
  f.sim.setParameter(pid::kOutputEnable, 1, 1);
  f.sim.advance(seconds(20));
  // The sign of the current gives its direction, so the limit applies to the magnitude; 0.01
  // leaves room for measurement error.
  EXPECT_LE(std::abs(value(f.sim, pid::kActualCurrent)), 1.5 + 0.01);
  EXPECT_GT(value(f.sim, pid::kActualCurrent), 0.5);  // positive current cools by default
  EXPECT_LE(std::abs(value(f.sim, pid::kActualVoltage)), value(f.sim, pid::kVoltageLimit) + 0.01);
  // The control variable is negative for cooling while the current is positive, so the two have
  // opposite signs here.
  EXPECT_LT(value(f.sim, pid::kControlVariable), 0.0);
  EXPECT_GT(value(f.sim, pid::kSinkTemp), 25.0);  // the sink takes the heat
}

TEST(SimModel, StaticCurrentMode) {
  SimFixture f;
  f.sim.setParameter(pid::kInputMode, 2, 0);
  f.sim.setParameter(pid::kSetCurrent, 2, 1.0);
  f.sim.setParameter(pid::kSetVoltage, 2, 10.0);
  f.sim.setParameter(pid::kOutputEnable, 2, 1);
  f.sim.advance(seconds(30));
  EXPECT_NEAR(value(f.sim, pid::kActualCurrent, 2), 1.0, 0.01);
  // No target is involved in this mode: a constant 1 A in the cooling direction takes the object
  // down from 25 degrees by itself.
  EXPECT_LT(value(f.sim, pid::kObjectTemp, 2), 20.0);
  // A set voltage below what the current needs limits the current.
  f.sim.setParameter(pid::kSetVoltage, 2, 0.5);
  f.sim.advance(seconds(1));
  EXPECT_NEAR(std::abs(value(f.sim, pid::kActualVoltage, 2)), 0.5, 0.01);
  EXPECT_LT(value(f.sim, pid::kActualCurrent, 2), 1.0);
}

TEST(SimModel, ErrorWhenTheObjectLeavesItsWindow) {
  SimFixture f;
  f.sim.setParameter(pid::kTargetTemp, 2, 60.0);
  f.sim.setParameter(pid::kObjUpperError, 2, 40.0);
  f.sim.setParameter(pid::kOutputEnable, 2, 1);
  // Stops at the first error or after 60 steps of 5 s. The object has to pass the limit of 40 on
  // its way to 60, so the error comes before the target is reached.
  for (int i = 0; i < 60 && value(f.sim, pid::kErrorNumber) == 0; ++i) f.sim.advance(seconds(5));
  EXPECT_EQ(value(f.sim, pid::kErrorNumber), 138);
  // The error values are read from instance 1 although channel 2 failed; the failing channel is
  // given in the error instance.
  EXPECT_EQ(value(f.sim, pid::kErrorInstance), 2);
  EXPECT_EQ(value(f.sim, pid::kErrorParameter), 0x0038);
  EXPECT_EQ(value(f.sim, pid::kActualCurrent, 2), 0.0);  // outputs off
  EXPECT_EQ(f.ask("?DS").data, "03");
  // The error stays until a reset.
  f.sim.setParameter(pid::kObjUpperError, 2, 100.0);
  f.sim.advance(seconds(5));
  EXPECT_EQ(value(f.sim, pid::kErrorNumber), 138);
  f.send("RS");
  // Gives the reset time to finish before the error number is read again.
  f.sim.advance(seconds(3));
  EXPECT_EQ(value(f.sim, pid::kErrorNumber), 0);
}

TEST(SimModel, CurrentErrorThreshold) {
  SimFixture f;
  f.sim.setParameter(pid::kCurrentErrorThreshold, 1, 0.5);
  // The way from 25 down to 0 degrees must ask for more than the 0.5 A threshold within the 2 s
  // below.
  f.sim.setParameter(pid::kTargetTemp, 1, 0.0);
  f.sim.setParameter(pid::kOutputEnable, 1, 1);
  f.sim.advance(seconds(2));
  EXPECT_EQ(value(f.sim, pid::kErrorNumber), 100);
}

TEST(SimModel, LiveValuesLookPlausible) {
  SimFixture f;
  f.sim.advance(seconds(1));
  EXPECT_NEAR(value(f.sim, pid::kInputVoltage), 24.0, 0.1);
  EXPECT_NEAR(value(f.sim, pid::kDeviceTemp), 25.0, 1.0);
  EXPECT_NEAR(value(f.sim, pid::kObjectTemp), 25.0, 0.01);
  // 100 * (1 + 0.0039083 * 25 - 0.0000005775 * 625) is about 109.73 ohm.
  EXPECT_NEAR(value(f.sim, pid::kObjSensorR), 109.7, 0.1);  // Pt100 at 25 degrees
  EXPECT_EQ(value(f.sim, pid::kFirmwareVersion), 512);
  EXPECT_FLOAT_EQ(value(f.sim, pid::kControlTimeBase), 0.1f);
  EXPECT_EQ(value(f.sim, pid::kFanSpeed), 0.0);  // sink below the fan's target
}

TEST(SimModel, DeterministicUnderSeedAndManualClock) {
  auto run = [](std::uint32_t seed) {
    Controller c(ControllerOptions{seed, true});
    c.setParameter(pid::kTargetTemp, 1, 15.0);
    c.setParameter(pid::kOutputEnable, 1, 1);
    std::string trace;
    for (int i = 0; i < 20; ++i) {
      c.advance(milliseconds(730));
      c.receive(frame(prPayload(pid::kObjectTemp, 1)));
      // The trace joins the raw reply frames, so a difference in a single digit of one temperature
      // is enough to tell two runs apart.
      trace += c.takeOutput();
    }
    return trace;
  };
  EXPECT_EQ(run(3), run(3));
  EXPECT_NE(run(3), run(4));
}

}  // namespace
}  // namespace vkc::sim::test
