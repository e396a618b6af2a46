// A remote request that needs nothing of the controller is answered while the cycle waits for a
// controller answer, not only at the cycle's remote step; one that asks the controller or hands
// work to the cycle is not, since serving it there would put a second request on the wire or
// start cycle work in the middle of a step. The real window with its connection manager and
// remote interface on the simulated controller; the link calls the request layer's waiting work
// at every wait, as the real links do between their pauses.

#include <gtest/gtest.h>

#include <poll.h>

#include <string>
#include <vector>

#include "tests/faults/fault_window.h"
#include "tests/faults/remote_client.h"

namespace vkc::test {
namespace {

constexpr int kMaxCycles = 600;

// Runs the request layer's waiting work at the start of every wait for an answer and notes what
// reached the controller meanwhile.
class WaitingLink : public FrameLink {
 public:
  WaitingLink(FrameLink& inner, RequestLayer& requests) : inner_(inner), requests_(requests) {}

  void sendFrame(const RequestFrame& frame) override {
    if (waiting_) ++sentWhileWaiting;
    inner_.sendFrame(frame);
  }
  void receiveFrame(FrameReceiver& receiver) override {
    waiting_ = true;
    requests_.serveWhileWaiting();
    waiting_ = false;
    ++waits;
    if (afterWait) afterWait();
    inner_.receiveFrame(receiver);
  }
  void close() override { inner_.close(); }

  int sentWhileWaiting = 0;
  int waits = 0;
  std::function<void()> afterWait;

 private:
  FrameLink& inner_;
  RequestLayer& requests_;
  bool waiting_ = false;
};

class RepliesWhileWaiting : public ::testing::Test {
 protected:
  RepliesWhileWaiting() {
    w_.form.requests().setEthernetLink(&waiting_);
    w_.start(port_);
    EXPECT_TRUE(w_.cycleUntil([this] { return w_.connected(); }, kMaxCycles));
    EXPECT_TRUE(client_.connect(port_));
    // Accepted and answered by the cycle's own step.
    EXPECT_TRUE(client_.send("Is Connected"));
    EXPECT_EQ(replyWithinCycles(), ">OK");
  }

  std::string replyWithinCycles() {
    for (int i = 0; i < kMaxCycles; ++i) {
      if (const std::optional<std::string> reply = client_.reply()) return *reply;
      w_.cycle();
    }
    return "(no reply)";
  }

  // The reply that came while the first wait of the next cycle was served, if any.
  std::optional<std::string> replyInsideTheNextWait() {
    std::optional<std::string> reply;
    const int before = waiting_.waits;
    waiting_.afterWait = [&] {
      if (waiting_.waits != before + 1) return;
      // The reply is written before the wait goes on; the loopback delivers it at once.
      pollfd readable{client_.descriptor(), POLLIN, 0};
      ::poll(&readable, 1, 0);
      reply = client_.reply();
    };
    w_.cycle();
    waiting_.afterWait = {};
    return reply;
  }

  bool debugHas(const QString& text) { return w_.control("textBox_debug").text().contains(text); }

  std::uint16_t port_ = RemoteClient::freePort();
  FaultWindow w_;
  WaitingLink waiting_{w_.link, w_.form.requests()};
  RemoteClient client_;
};

TEST_F(RepliesWhileWaiting, LinesThatNeedNothingOfTheControllerAreAnsweredInsideAWait) {
  struct Case {
    std::string line;
    std::string reply;
  };
  const Case cases[] = {
      {"Is Connected", ">OK"},
      {"Is Connected<IsFlashReady<Number Format|Point", ">OK<Yes<OK"},
      {"Get Setting|no such key", ">ERROR Exception: no setting has the key \"no such key\" (List Settings names them)"},
      {"No Such Command", ">Command not supported"},
      {"Bootloader|Get Status", ">Idle|0|"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(client_.send(c.line));
    EXPECT_EQ(replyInsideTheNextWait().value_or("(not inside the wait)"), c.reply) << c.line;
  }
  EXPECT_EQ(waiting_.sentWhileWaiting, 0);
}

TEST_F(RepliesWhileWaiting, LinesThatNeedTheControllerOrTheCycleWaitForTheCyclesStepInOrder) {
  const std::string lines[] = {
      "Read ZrComParameter|1000|1",
      "JTAG RDP|Get RDP Level",
      "Is Connected<Read ZrComParameter|1000|1",
      "Read Config",
      "Set Parameter|no such name|1",
      "DSO|SET RECORD MODE|1",
      "Bootloader|Start",
      "Lookup Table|Cancel|1",
      "Import Config|no such file.ini",
  };
  for (const std::string& line : lines) {
    ASSERT_TRUE(client_.send(line));
    // Sent right behind it: it needs nothing of the controller, but its reply must not overtake.
    ASSERT_TRUE(client_.send("Is Connected"));
    EXPECT_EQ(replyInsideTheNextWait(), std::nullopt) << line;
    const std::string reply = replyWithinCycles();
    EXPECT_NE(reply.find_first_not_of('>'), std::string::npos) << line;
    EXPECT_EQ(reply.find("ERROR COM"), std::string::npos) << line << ": " << reply;
    EXPECT_EQ(replyWithinCycles(), ">OK") << line << ": the line behind it comes second";
  }
  EXPECT_EQ(waiting_.sentWhileWaiting, 0);
  EXPECT_FALSE(debugHas(QStringLiteral("while another waits for its answer")));
  EXPECT_TRUE(w_.form.link().gbServiceComOK);
}

// While a new connection reads the controller's limits and values, a client asking "Is
// Connected" is answered within that reading, and not with OK before it is done: a script that
// goes on at OK would read values from before the connection.
TEST(RepliesWhileConnecting, IsConnectedIsAnsweredWhileTheValuesAreReadAndSaysOkOnlyAfterwards) {
  const std::uint16_t port = RemoteClient::freePort();
  FaultWindow w;
  WaitingLink waiting{w.link, w.form.requests()};
  w.form.requests().setEthernetLink(&waiting);
  RemoteClient client;
  w.start(port);
  w.cycle();  // the remote interface listens
  ASSERT_TRUE(client.connect(port));
  ASSERT_TRUE(client.send("Is Connected"));
  std::vector<std::string> whileReading;
  waiting.afterWait = [&] {
    if (!w.form.link().serviceInitialising) return;
    pollfd readable{client.descriptor(), POLLIN, 0};
    ::poll(&readable, 1, 0);
    if (const std::optional<std::string> reply = client.reply()) {
      whileReading.push_back(*reply);
      EXPECT_TRUE(client.send("Is Connected"));
    }
  };
  ASSERT_TRUE(w.cycleUntil([&] { return w.connected(); }, kMaxCycles));
  waiting.afterWait = {};
  ASSERT_GE(whileReading.size(), 2u) << "answered only between the reads";
  for (const std::string& reply : whileReading) EXPECT_EQ(reply, ">ERROR COM");
  std::string reply = "(no reply)";
  for (int i = 0; i < kMaxCycles; ++i) {
    if (const std::optional<std::string> r = client.reply()) {
      reply = *r;
      break;
    }
    w.cycle();
  }
  EXPECT_EQ(reply, ">OK");
  EXPECT_EQ(waiting.sentWhileWaiting, 0);
}

}  // namespace
}  // namespace vkc::test
