// Wire time: answers held back by the time request and answer take on a serial line at the
// device's current speed, in-process on the manual clock and over a real socket and terminal.
#include <gtest/gtest.h>

#include "fd_test_util.h"
#include "sim/options.h"
#include "sim/serial_link.h"
#include "sim/tcp_server.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// The first manual-clock millisecond at which an answer held back by `wait` is out.
std::chrono::milliseconds firstMillisecondAfter(microseconds wait) {
  return std::chrono::ceil<std::chrono::milliseconds>(wait);
}

TEST(SimWireTime, HoldsEachAnswerForItsBytesAtTheLineSpeed) {
  struct Case {
    const char* what;
    std::uint32_t speed;
    std::string payload;
    std::chrono::milliseconds lateFault;
    microseconds wait;  // 10 bits a byte of request and answer, plus the late-answer fault
  };
  // "?IF": 15 request bytes, 32 answer bytes; "PS" set: 32 and a 12-byte acknowledgement.
  const std::vector<Case> cases = {
      {"identification at 57600", 57600, "?IF", 0ms, microseconds(8159)},
      {"identification at 9600", 9600, "?IF", 0ms, microseconds(48958)},
      {"identification at 1000000", 1000000, "?IF", 0ms, microseconds(470)},
      {"a set and its acknowledgement", 57600, psPayload(0x00020002, 1, 0), 0ms, microseconds(7638)},
      {"after a late-answer fault", 57600, "?IF", 10ms, microseconds(18159)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimFixture f;
    f.sim.setInitialSpeed(c.speed);
    f.sim.faults().replyDelay = c.lateFault;
    f.sim.setWireTime(true);
    EXPECT_EQ(f.send(c.payload), "");
    const auto out = firstMillisecondAfter(c.wait);
    f.sim.advance(out - 1ms);
    EXPECT_EQ(f.sim.takeOutput(), "");
    f.sim.advance(1ms);
    EXPECT_TRUE(decode(f.sim.takeOutput()).valid);
    ASSERT_TRUE(f.sim.nextOutputDue() == std::nullopt);
  }
}

TEST(SimWireTime, ASpeedChangeIsAnsweredAtTheOldSpeedAndOffByDefault) {
  SimFixture f;
  f.sim.setWireTime(true);
  // "CS" with 22 request bytes and a 12-byte acknowledgement at 57600: 5903 us.
  EXPECT_EQ(f.send("CS000F4240"), "");
  f.sim.advance(5ms);
  EXPECT_EQ(f.sim.takeOutput(), "");
  f.sim.advance(1ms);
  EXPECT_TRUE(decode(f.sim.takeOutput()).ack);
  // Now 1000000: the identification takes 470 us.
  EXPECT_EQ(f.send("?IF"), "");
  f.sim.advance(1ms);
  EXPECT_TRUE(decode(f.sim.takeOutput()).valid);

  SimFixture off;
  EXPECT_TRUE(off.ask("?IF").valid);
}

// Over real descriptors the answer cannot come before its wire time (a lower bound only:
// how much later it comes is the benchmark's business).
TEST(SimWireTime, OverTcpAndAPseudoTerminal) {
  const microseconds wire(48958);  // "?IF" at 9600
  {
    TcpServer server;
    server.controller().setInitialSpeed(9600);
    server.controller().setWireTime(true);
    ASSERT_TRUE(server.start(0));
    int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    const auto t0 = std::chrono::steady_clock::now();
    writeAll(fd, frame("?IF"));
    EXPECT_TRUE(decode(readMessage(fd)).valid);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, wire);
    ::close(fd);
  }
  {
    const std::string link = tempPath("vkc-sim-wire");
    SerialServer server;
    server.controller().setInitialSpeed(9600);
    server.controller().setWireTime(true);
    std::string error;
    ASSERT_TRUE(server.startPty(link, &error)) << error;
    int fd = openTty(link);
    ASSERT_GE(fd, 0);
    const auto t0 = std::chrono::steady_clock::now();
    writeAll(fd, frame("?IF"));
    EXPECT_TRUE(decode(readMessage(fd)).valid);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, wire);
    ::close(fd);
  }
}

TEST(SimWireTime, Option) {
  EXPECT_FALSE(parseOptions({}).options.wireTime);
  EXPECT_TRUE(parseOptions({"--wire-time"}).options.wireTime);
  EXPECT_NE(usageText().find("--wire-time"), std::string::npos);
}

}  // namespace
}  // namespace vkc::sim::test
