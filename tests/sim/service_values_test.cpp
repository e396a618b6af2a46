// The values behind the tool's service actions: the measurement self check with its results
// per measurement ADC, the flash status after writes, and the channel's temperature state.
#include <gtest/gtest.h>

#include "sim/catalogue.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

using std::chrono::milliseconds;

// Reads a parameter straight from the controller with no request frame, so checking a value moves
// neither the clock nor the link. The result is dereferenced at once, so `id` and `inst` must name
// a value that exists. Values asked for without an instance, such as the error number, are read
// from instance 1.
double value(Controller& c, std::uint32_t id, unsigned inst = 1) { return *c.parameter(id, inst); }

// The expected excitation depends on type, hardware version and source number together: source 1
// on type 4415 gives 10 uA at version 300 but 50 uA at version 299.
TEST(SimSelfCheck, ResultsAppearAfterTheTriggerAndFollowTheHardwaresAdc) {
  struct Case {
    int deviceType;
    int hardwareVersion;
    int currentSource;
    double excitation;  // amperes
  } cases[] = {
      {4415, 300, 1, 10e-6},    // ADS1220
      {4415, 299, 1, 50e-6},    // ADS1247, 5 V
      {4410, 100, 5, 750e-6},   // ADS1247, 3 V
      {4412, 100, 5, 500e-6},   // ADS1220
      {4461, 100, 7, 1500e-6},  // ADS1220
      {1234, 100, 2, 50e-6},    // a type the family does not list: the current hardware
  };
  for (const auto& c : cases) {
    // A new controller for each case, otherwise the zero results expected before the trigger would
    // still hold the previous case's check.
    SimFixture f;
    f.sim.setParameter(pid::kDeviceType, 1, c.deviceType);
    f.sim.setParameter(pid::kHardwareVersion, 1, c.hardwareVersion);
    f.sim.setParameter(pid::kObjCurrentSource, 2, c.currentSource);
    for (std::uint32_t result : {pid::kSelfCheckAvdd, pid::kSelfCheckIrs, pid::kSelfCheckVref}) {
      EXPECT_EQ(value(f.sim, result, 2), 0.0) << "no check since power-up";
    }
    // 6051 is the ZrCom number of the self test trigger; "02" is the channel and the last eight
    // digits are the value 1.
    ASSERT_TRUE(f.ask("VS" + hex4(6051) + "02" + hex8(1)).ack);
    EXPECT_EQ(value(f.sim, pid::kSelfTestTrigger, 2), 1);  // running
    // The clock is manual, so the trigger reads 1 until this step carries the check past its end.
    f.sim.advance(milliseconds(1100));
    EXPECT_EQ(value(f.sim, pid::kSelfTestTrigger, 2), 0);
    EXPECT_NEAR(value(f.sim, pid::kSelfCheckIrs, 2), c.excitation, c.excitation * 0.01) << c.deviceType;
    EXPECT_NEAR(value(f.sim, pid::kSelfCheckAvdd, 2), 3.3, 0.01);
    EXPECT_NEAR(value(f.sim, pid::kSelfCheckVref, 2), 2.048, 0.001);
    // The expected voltage is the excitation across 1500 ohms, within 1 %: 10 uA gives 0.015 V,
    // 750 uA gives 1.125 V.
    EXPECT_NEAR(value(f.sim, pid::kSelfCheckVia, 2), c.excitation * 1500.0, c.excitation * 15.0);
    EXPECT_EQ(value(f.sim, pid::kSelfCheckIrs, 1), 0.0) << "channel 1 was not checked";
  }
}

TEST(SimSelfCheck, TheToolsServiceWriteAndThePeriodicCheckRunItToo) {
  SimFixture f;
  ASSERT_TRUE(f.ask(psPayload(pid::kSelfTestTrigger, 1, 1)).ack);
  f.sim.advance(milliseconds(1100));
  EXPECT_GT(value(f.sim, pid::kSelfCheckIrs, 1), 0.0);

  // Channel 2 has had no trigger, so a result there can come only from the period. After 2.5 s the
  // 3 s are not over; after 4.5 s there has been time for the check to start and finish.
  f.sim.setParameter(pid::kSelfCheckPeriod, 2, 3);  // every 3 s
  f.sim.advance(milliseconds(2500));
  EXPECT_EQ(value(f.sim, pid::kSelfCheckIrs, 2), 0.0);
  f.sim.advance(milliseconds(2000));
  EXPECT_GT(value(f.sim, pid::kSelfCheckIrs, 2), 0.0);
}

// Source 0 makes the measured current 0 in both rounds. The throw-error setting decides whether
// that also becomes error 152 and changes the "?DS" answer from "01" to "03".
TEST(SimSelfCheck, AnExcitationThatIsOffFailsTheCheckAndRaisesTheErrorOnlyWhenAskedTo) {
  for (int throwError : {0, 1}) {
    SimFixture f;
    f.sim.setParameter(pid::kObjCurrentSource, 1, 0);
    f.sim.setParameter(pid::kSelfCheckThrowError, 1, throwError);
    ASSERT_TRUE(f.ask("VS" + hex4(6051) + "01" + hex8(1)).ack);
    f.sim.advance(milliseconds(1100));
    EXPECT_EQ(value(f.sim, pid::kSelfCheckIrs, 1), 0.0);
    EXPECT_EQ(value(f.sim, pid::kErrorNumber), throwError ? 152 : 0);
    EXPECT_EQ(f.ask("?DS").data, throwError ? "03" : "01");
  }
}

// 0x41F00000 is 30.0 as a float, so the ZrCom case writes the same target temperature as the first
// one, by its number 3000.
TEST(SimFlashStatus, BusyForTheSetTimeAfterASettingIsWritten) {
  struct Case {
    const char* name;
    std::string payload;
    int busyMs;
    bool busy;
  } cases[] = {
      {"configuration value", psFloat(pid::kTargetTemp, 1, 30.0f), 200, true},
      {"factory value", psPayload(pid::kSerialNumber, 1, 99), 200, true},
      {"through ZrCom", "VS" + hex4(3000) + "01" + hex8(0x41F00000), 200, true},
      {"live value", psPayload(pid::kSinkFilterReset, 1, 1), 200, false},
      {"refused write", psFloat(pid::kTargetTemp, 1, 1000.0f), 200, false},
      {"a longer busy time", psFloat(pid::kTargetTemp, 1, 30.0f), 1500, true},
      {"never busy", psFloat(pid::kTargetTemp, 1, 30.0f), 0, false},
  };
  for (const auto& c : cases) {
    SimFixture f;
    // The model takes seconds, so 200 ms becomes 0.2. It is set before the write whose busy time
    // is measured.
    f.sim.device().model().setFlashBusyTime(c.busyMs / 1000.0);
    // The answer is not checked here because one case is a write that the device refuses.
    f.send(c.payload);
    const std::string flash = prPayload(pid::kFlashStatus, 1);
    EXPECT_EQ(f.ask(flash).data, hex8(c.busy ? 1 : 0)) << c.name << ": read at once";
    if (!c.busy) continue;
    // Reads 50 ms before and 50 ms after the expected end: for 200 ms that is at 150 ms and at 250
    // ms.
    f.sim.advance(milliseconds(c.busyMs - 50));
    EXPECT_EQ(f.ask(flash).data, hex8(1)) << c.name;
    f.sim.advance(milliseconds(100));
    EXPECT_EQ(f.ask(flash).data, hex8(0)) << c.name;
  }
  SimFixture f;
  f.sim.setParameter(pid::kFlashSaveOff, 1, 1);  // saving to flash switched off: nothing to wait for
  f.send(psFloat(pid::kTargetTemp, 1, 30.0f));
  EXPECT_EQ(f.ask(prPayload(pid::kFlashStatus, 1)).data, hex8(0));
}

// One controller goes through all the states in turn, so each step relies on the settings left by
// the one before: 0 is no temperature control, 1 ramping, 2 stable.
TEST(SimTemperatureState, OffRampingStable) {
  SimFixture f;
  const std::string state1 = prPayload(pid::kStabilityState, 1);
  EXPECT_EQ(f.ask(state1).data, hex8(0)) << "output off";
  f.sim.setParameter(pid::kInputMode, 1, 0);  // static current: no temperature control
  f.sim.setParameter(pid::kOutputEnable, 1, 1);
  f.sim.advance(milliseconds(500));
  EXPECT_EQ(f.ask(state1).data, hex8(0)) << "static current";
  f.sim.setParameter(pid::kInputMode, 1, 2);
  f.sim.setParameter(pid::kTargetTemp, 1, 35.0);
  f.sim.advance(milliseconds(2000));
  EXPECT_EQ(f.ask(state1).data, hex8(1)) << "ramping";
  // 400 s of controller time in 10 s steps, enough for the channel to settle at 35 degrees.
  for (int i = 0; i < 40; ++i) f.sim.advance(milliseconds(10000));
  EXPECT_EQ(f.ask(state1).data, hex8(2)) << "stable";
  EXPECT_EQ(f.ask(prPayload(pid::kStabilityState, 2)).data, hex8(0)) << "channel 2 stayed off";
  f.sim.setParameter(pid::kTargetTemp, 1, 20.0);
  f.sim.advance(milliseconds(1000));
  EXPECT_EQ(f.ask(state1).data, hex8(1)) << "a new target";
  f.sim.setParameter(pid::kOutputEnable, 1, 0);
  f.sim.advance(milliseconds(100));
  EXPECT_EQ(f.ask(state1).data, hex8(0)) << "switched off";
}

}  // namespace
}  // namespace vkc::sim::test
