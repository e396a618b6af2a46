// The simulated controller's armed faults: aimed at one kind of request, they let the first
// ones pass, hit the later ones until cleared, and leave other requests alone.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/sim/sim_test_util.h"

namespace vkc::sim::test {
namespace {

using std::chrono::milliseconds;

// What a "?VI" looked like to the tool when it met the fault.
enum class Seen { Answered, Nothing, Corrupt, ErrorAnswer, Later };

Seen ask(SimFixture& f, std::string_view payload) {
  const std::string now = f.send(payload);
  if (!now.empty()) {
    const Reply r = decode(now);
    if (!r.valid) return Seen::Corrupt;
    return r.data.starts_with('+') ? Seen::ErrorAnswer : Seen::Answered;
  }
  f.sim.advance(milliseconds(2000));
  return decode(f.sim.takeOutput()).valid ? Seen::Later : Seen::Nothing;
}

TEST(ArmedFaults, HitTheAimedRequestsAfterTheSkippedOnesUntilCleared) {
  struct Case {
    FaultKind kind;
    Seen hit;
  };
  const Case cases[] = {
      {FaultKind::NoAnswer, Seen::Nothing},       {FaultKind::BadCrc, Seen::Corrupt},
      {FaultKind::LateAnswer, Seen::Later},       {FaultKind::ErrorAnswer, Seen::ErrorAnswer},
      {FaultKind::Disconnect, Seen::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    SimFixture f;
    ArmedFault fault;
    fault.kind = c.kind;
    fault.prefix = "?VI";
    fault.skip = 2;
    fault.lateBy = milliseconds(1500);
    f.sim.arm(fault);
    EXPECT_EQ(ask(f, "?IF"), Seen::Answered);  // not aimed at: neither hit nor counted
    EXPECT_EQ(ask(f, "?VI"), Seen::Answered);
    EXPECT_EQ(ask(f, "?VI"), Seen::Answered);
    EXPECT_EQ(ask(f, "?VI"), c.hit);
    EXPECT_EQ(f.sim.disconnectRequested(), c.kind == FaultKind::Disconnect);
    f.sim.connectionOpened();
    EXPECT_EQ(ask(f, "?VI"), c.hit);  // it stays
    EXPECT_EQ(f.sim.faults().armed->hits, 2U);
    f.sim.faults().armed.reset();
    f.sim.connectionOpened();
    EXPECT_EQ(ask(f, "?VI"), Seen::Answered);
  }
}

TEST(ArmedFaults, ErrorAnswerKeepsTheDeviceFromActing) {
  SimFixture f;
  ArmedFault fault;
  fault.kind = FaultKind::ErrorAnswer;
  fault.prefix = "PS";
  fault.errorCode = 0x07;
  f.sim.arm(fault);
  const double before = *f.sim.parameter(0x00020014, 1);
  const Reply r = f.ask(psFloat(0x00020014, 1, 41.0f));
  EXPECT_EQ(r.data, "+07");
  EXPECT_EQ(*f.sim.parameter(0x00020014, 1), before);
}

TEST(ArmedFaults, RebootHitsOnceAndTheDeviceComesBack) {
  SimFixture f;
  f.sim.setRebootTime(milliseconds(800));
  ArmedFault fault;
  fault.kind = FaultKind::Reboot;
  fault.prefix = "?LT";
  fault.skip = 1;
  f.sim.arm(fault);
  EXPECT_EQ(ask(f, "?LT2"), Seen::Answered);
  f.sim.receive(frame("?LT2"));
  EXPECT_TRUE(f.sim.rebooting());
  EXPECT_EQ(f.sim.takeOutput(), "");
  f.sim.advance(milliseconds(1000));
  EXPECT_FALSE(f.sim.rebooting());
  EXPECT_EQ(ask(f, "?LT2"), Seen::Answered);  // once only
  EXPECT_EQ(f.sim.faults().armed->hits, 1U);
}

}  // namespace
}  // namespace vkc::sim::test
