// The simulated controller's auto tuning through its ZrCom values: a relay experiment on the
// thermal model from start to results, its failures, cancel and power-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "sim/catalogue.h"
#include "sim/modules/autotune.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint16_t kStart = 51000;
constexpr std::uint16_t kCancel = 51001;
constexpr std::uint16_t kModelSpeed = 51002;
constexpr std::uint16_t kStatus = 51020;
constexpr std::uint16_t kProgress = 51021;

struct TuneFixture : SimFixture {
  bool write(std::uint16_t zrId, unsigned channel, std::uint32_t value) {
    return ask("VS" + hex4(zrId) + hex2(channel) + hex8(value)).ack;
  }
  std::uint32_t word(std::uint16_t zrId, unsigned channel) {
    const Reply r = ask("?VR" + hex4(zrId) + hex2(channel));
    EXPECT_EQ(r.data.size(), 8u) << zrId;
    return r.data.size() == 8 ? HexToUl(r.data.data()) : 0;
  }
  int status(unsigned channel = 1) { return static_cast<int>(word(kStatus, channel)); }
  float value(std::uint16_t zrId, unsigned channel = 1) {
    const std::uint32_t bits = word(zrId, channel);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  double live(std::uint32_t id, unsigned channel = 1) { return *sim.parameter(id, channel); }

  // Channel 1 controls its object to `target` (from ambient) and a tuning starts at once.
  void startAt(double target, TuneModel model = TuneModel::Fast) {
    sim.setParameter(pid::kTargetTemp, 1, target);
    sim.setParameter(pid::kOutputEnable, 1, 1);
    ASSERT_TRUE(write(kModelSpeed, 1, static_cast<std::uint32_t>(model)));
    ASSERT_TRUE(write(kStart, 1, 1));
  }

  // Advances in `step`s until the status leaves the running ones; the statuses seen, in order.
  std::vector<int> runToEnd(milliseconds step = milliseconds(100), int maxSteps = 20000) {
    std::vector<int> seen;
    for (int i = 0; i < maxSteps; ++i) {
      sim.advance(step);
      const int s = status();
      if (seen.empty() || seen.back() != s) seen.push_back(s);
      if (s == 0 || s == 4 || s == 10) break;
    }
    return seen;
  }
};

TEST(SimAutoTune, ARelayExperimentOnTheModelEndsInRecommendedSettings) {
  TuneFixture f;
  f.startAt(30.0);
  std::vector<int> seen;
  double progress = 0.0;
  double lowest = 100.0;
  double highest = -100.0;
  for (int i = 0; i < 1200; ++i) {
    f.sim.advance(milliseconds(100));
    const int s = f.status();
    if (seen.empty() || seen.back() != s) seen.push_back(s);
    const double p = f.value(kProgress);
    EXPECT_GE(p, progress) << "progress went back at status " << s;
    progress = p;
    if (s == 3) {
      lowest = std::min(lowest, f.live(pid::kObjectTemp));
      highest = std::max(highest, f.live(pid::kObjectTemp));
    }
    if (s == 4) break;
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(progress, 100.0);
  // The relay made the object swing around its target.
  EXPECT_LT(lowest, 30.0 - RelayExperiment::kHysteresis);
  EXPECT_GT(highest, 30.0 + RelayExperiment::kHysteresis);

  const float amplitude2 = f.value(51010);
  const float output2 = f.value(51011);
  EXPECT_NEAR(amplitude2, highest - lowest, 0.02);
  EXPECT_FLOAT_EQ(output2, 2 * RelayExperiment::kRelayStep);
  EXPECT_GT(f.value(51012), 50.0f);                                   // Ku, %/degree
  EXPECT_GT(f.value(51013), 1.0f);                                    // Tu, s: the model's lags
  EXPECT_LT(f.value(51013), 20.0f);
  EXPECT_GT(f.value(51014), f.value(51022));                          // the slow PI is gentler
  EXPECT_LT(f.value(51015), f.value(51023));
  EXPECT_GT(f.value(51016), 0.0f);
  EXPECT_GT(f.value(51017), 0.0f);                                    // coarse ramp
  EXPECT_GT(f.value(51018), 0.0f);                                    // proximity width
  EXPECT_GT(f.value(51024), 0.0f);                                    // D part damping
  EXPECT_LT(f.value(51024), 1.0f);

  // The controller has the output back and holds the target; channel 2 never took part.
  f.sim.advance(seconds(30));
  EXPECT_NEAR(f.live(pid::kObjectTemp), 30.0, 0.05);
  EXPECT_EQ(f.status(2), 0);
  EXPECT_EQ(f.live(pid::kErrorNumber), 0);
}

TEST(SimAutoTune, FailsWithTheDeviceErrorOfItsCause) {
  struct Case {
    const char* what;
    std::function<void(Controller&)> setUp;
    int error;
  } cases[] = {
      {"output not enabled", [](Controller& c) { c.setParameter(pid::kOutputEnable, 1, 0); }, kTuneErrorNotControlling},
      {"static current instead of the temperature controller",
       [](Controller& c) { c.setParameter(pid::kInputMode, 1, 0); }, kTuneErrorNotControlling},
      // A heating resistor holding ambient temperature needs no output: no room below it.
      {"controller in its limitation",
       [](Controller& c) {
         c.setParameter(pid::kModelization, 1, 2);
         c.setParameter(pid::kTargetTemp, 1, 25.0);
       },
       kTuneErrorNotControlling},
      // A sensor that reads a fixed value: the relay never sees the object move.
      {"no oscillation",
       [](Controller& c) {
         c.setParameter(pid::kObjGain, 1, 0.0);
         c.setParameter(pid::kObjOffset, 1, 30.0);
       },
       kTuneErrorNoProgress},
  };
  for (const Case& c : cases) {
    TuneFixture f;
    f.startAt(30.0);
    c.setUp(f.sim);
    EXPECT_EQ(f.runToEnd(milliseconds(500)).back(), 10) << c.what;
    EXPECT_EQ(f.live(pid::kErrorNumber), c.error) << c.what;
    EXPECT_EQ(f.live(pid::kErrorInstance), 1) << c.what;
    EXPECT_EQ(f.ask("?DS").data, "03") << c.what;
    EXPECT_EQ(f.live(pid::kActualCurrent), 0.0) << c.what;  // outputs off
  }
}

TEST(SimAutoTune, CancelHandsTheOutputBackAndAResetForgetsTheRun) {
  TuneFixture f;
  f.startAt(30.0);
  for (int i = 0; i < 1000 && f.status() != 3; ++i) f.sim.advance(milliseconds(100));
  ASSERT_EQ(f.status(), 3);
  ASSERT_TRUE(f.write(kCancel, 1, 1));
  f.sim.advance(milliseconds(20));
  EXPECT_EQ(f.status(), 0);
  EXPECT_EQ(f.value(kProgress), 0.0f);
  EXPECT_EQ(f.word(kCancel, 1), 0u);  // a trigger, served
  f.sim.advance(seconds(30));
  EXPECT_NEAR(f.live(pid::kObjectTemp), 30.0, 0.05);

  ASSERT_TRUE(f.write(kStart, 1, 1));
  ASSERT_EQ(f.runToEnd().back(), 4);
  EXPECT_GT(f.value(51014), 0.0f);
  f.sim.rebootNow();
  f.sim.advance(seconds(3));
  EXPECT_EQ(f.status(), 0);
  EXPECT_EQ(f.value(51014), 0.0f);
}

}  // namespace
}  // namespace vkc::sim::test
