// End to end over TCP: the Ethernet link and its connection state machine against the
// simulated controller running on a thread of its own.

#include <gtest/gtest.h>

#include <thread>

#include "sim/tcp_server.h"
#include "tests/connection/link_fixture.h"

namespace vkc::testing {
namespace {

using Manager = ConnectionManager;

// The simulator on a free port and the link parts pointed at it.
struct SimSession {
  // Version, identification and reboot time are set while no server thread runs, so controller()
  // can be used directly. The function must return void because ASSERT_TRUE returns from it on
  // failure.
  void start(std::uint16_t version, const std::string& ident = "4471-VKC SW G01     ") {
    server.controller().setVersion(version);
    server.controller().setIdent(ident);
    // A reset test has to outlast this pause: stepUntil sleeps 2 ms after each unsuccessful step,
    // so its default 200 steps last at least 400 ms against the 300 ms here.
    server.controller().setRebootTime(std::chrono::milliseconds(300));
    std::string error;
    ASSERT_TRUE(server.start(0, "127.0.0.1", &error)) << error;
    // Port 0 lets the system choose, so server.port() is known only after a successful start and
    // the fixture has to be built here.
    f = std::make_unique<LinkFixture>(server.port());
    f->selectLink("Ethernet", "127.0.0.1");
  }
  // Steps the Ethernet machine until `done` holds (at most `steps` steps).
  template <class Done>
  bool stepUntil(Done done, int steps = 200) {
    // The condition is tested after a step, so even one that already holds costs one step. The
    // short real pause gives the server's thread time to answer.
    for (int i = 0; i < steps; ++i) {
      f->ethSteps(1);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool connected() { return stepUntil([this] { return f->status() == "Connected"; }); }
  // The server thread is running by now, so the count is read through withController and not
  // through controller() as in start.
  std::uint64_t requestsSeen() {
    return server.withController([](sim::Controller& c) { return c.requestCount(); });
  }

  std::vector<QString>& statusHistory() { return f->view.statusHistory; }

  // Declared before f, so it is destroyed after it: the link goes away while its server still
  // exists.
  sim::TcpServer server;
  std::unique_ptr<LinkFixture> f;
};

// Tests with one session use the inherited one; tests that loop over versions build a SimSession
// per case, because counters such as initialiseRuns must begin at zero.
struct SimOverTcp : ::testing::Test, SimSession {};

TEST_F(SimOverTcp, SupportedVersionsGetTheFullConnection) {
  for (std::uint16_t version : {510, 519}) {
    SimSession run;
    run.start(version);
    ASSERT_TRUE(run.connected()) << version << " " << run.f->status().toStdString();
    EXPECT_EQ(run.f->panel(), PanelState::Connected);
    EXPECT_EQ(run.f->manager.ethernetState(), Manager::kEthConnected);
    EXPECT_TRUE(run.f->state.gbServiceComOK && run.f->state.gbBootloaderComOK);
    EXPECT_FALSE(run.f->state.gbWrongVersionConnected);
    EXPECT_EQ(run.f->initialiseRuns, 1);
    EXPECT_EQ(run.f->state.ETH_QueryTimeout, 3000u);
    EXPECT_EQ(run.f->interval(), 100);
    EXPECT_NE(std::find(run.statusHistory().begin(), run.statusHistory().end(), "Device DataLink connected"),
              run.statusHistory().end());
    // Once connected the machine only watches the levels.
    const auto seen = run.requestsSeen();
    run.f->ethSteps(3);
    EXPECT_EQ(run.requestsSeen(), seen);
  }
}

// Nothing is waited for that a controller on TCP does not need: the first step comes at once
// after the choice, identification at once after the connection stood, the version check at once
// after identification, and no pause follows the version (there is no speed change on TCP).
// Once connected the cycle keeps its pace.
TEST_F(SimOverTcp, EveryStepOfConnectingFollowsAtOnce) {
  SimSession run;
  run.start(512);
  EXPECT_EQ(run.f->interval(), 1) << "after the choice";
  std::vector<std::pair<std::uint32_t, int>> stateAndInterval;
  ASSERT_TRUE(run.stepUntil([&] {
    const std::uint32_t state = run.f->manager.ethernetState();
    if (stateAndInterval.empty() || stateAndInterval.back().first != state) stateAndInterval.emplace_back(state, run.f->interval());
    return run.f->status() == "Connected";
  }));
  const std::vector<std::pair<std::uint32_t, int>> expected = {
      {Manager::kEthIdentify, 1}, {Manager::kEthVersion, 1}, {Manager::kEthConnected, 100}};
  // Waiting for the connection, if the kernel took a moment, keeps the choice's interval.
  if (!stateAndInterval.empty() && stateAndInterval.front().first == Manager::kEthWaitConnection) {
    stateAndInterval.erase(stateAndInterval.begin());
  }
  EXPECT_EQ(stateAndInterval, expected);
  EXPECT_EQ(run.f->sleeper.totalMs, 0u) << "a pause over TCP";
  EXPECT_EQ(run.f->initialiseRuns, 1);
}

TEST_F(SimOverTcp, OldButUpdatableVersionsGetTheUpdateOnlyConnection) {
  // Both ends of the update-only range: 69 is refused and 510 connects fully. The message shows
  // the number divided by 100, so 509 reads 5.09.
  for (std::uint16_t version : {70, 509}) {
    SimSession run;
    run.start(version);
    ASSERT_TRUE(run.stepUntil([&] { return run.f->manager.ethernetState() == Manager::kEthUpdateOnly; }));
    EXPECT_EQ(run.f->status(), QString::asprintf("The Device Firmware V %.2f is too old. Please update the Device "
                                                 "Firmware by using this Software or use an older Service Software "
                                                 "version!",
                                                 version / 100.0));
    EXPECT_EQ(run.f->panel(), PanelState::UpdateOnly);
    EXPECT_TRUE(run.f->state.gbBootloaderComOK);
    EXPECT_FALSE(run.f->state.gbServiceComOK);
    EXPECT_EQ(run.f->initialiseRuns, 0);
  }
}

TEST_F(SimOverTcp, UnsuitableVersionsAreRefusedAndAskedAgain) {
  struct Case {
    std::uint16_t version;
    const char* text;
  };
  const Case cases[] = {
      {69, "The Device Firmware V 0.69 is too old. Please use an older Service Software version!"},
      {520, "The Device Firmware V 5.20 is too new. Please use an newer Service Software version!"},
  };
  for (const Case& c : cases) {
    SimSession run;
    run.start(c.version);
    ASSERT_TRUE(run.stepUntil([&] { return run.f->status() == c.text; })) << run.f->status().toStdString();
    EXPECT_EQ(run.f->panel(), PanelState::Unusable);
    EXPECT_EQ(run.f->manager.ethernetState(), Manager::kEthVersion);
    EXPECT_FALSE(run.f->state.gbBootloaderComOK || run.f->state.gbServiceComOK);
    // The refused link stays in the version state and asks once per step, so two steps add exactly
    // two requests while text and panel stay.
    const auto seen = run.requestsSeen();
    run.f->ethSteps(2);
    EXPECT_EQ(run.requestsSeen(), seen + 2);
    EXPECT_EQ(run.f->status(), c.text);
    EXPECT_EQ(run.f->panel(), PanelState::Unusable);
  }
}

TEST_F(SimOverTcp, WrongIdentificationIsShownAndAskedAgain) {
  start(512, "4471-VKC SW G02     ");
  const QString expected = QStringLiteral(
      "The Firmware Identification String is not correct! 4471-VKC SW G02      | Expected: 4471-VKC SW G01     ");
  ASSERT_TRUE(stepUntil([&] { return f->status() == expected; })) << f->status().toStdString();
  EXPECT_EQ(f->panel(), PanelState::Unusable);
  EXPECT_EQ(f->manager.ethernetState(), Manager::kEthIdentify);
  const auto seen = requestsSeen();
  f->ethSteps(1);
  EXPECT_EQ(requestsSeen(), seen + 1);
  EXPECT_FALSE(f->state.gbBootloaderComOK);
}

TEST_F(SimOverTcp, ServiceCommunicationSwitchedOffConnectsWithoutAskingTheController) {
  start(512);
  // Set before the first step, so the machine sees it before any request could go out; the count
  // of zero below depends on this.
  f->state.serviceComDisabled = true;
  ASSERT_TRUE(stepUntil([this] { return f->manager.ethernetState() == Manager::kEthConnected; }))
      << f->status().toStdString();
  EXPECT_EQ(f->status(), "Connected: Serice functions disabled!");
  EXPECT_EQ(f->panel(), PanelState::Connected);
  EXPECT_TRUE(f->state.gbServiceComOK && f->state.gbBootloaderComOK);
  EXPECT_EQ(requestsSeen(), 0u);
  EXPECT_EQ(f->initialiseRuns, 0);
}

TEST_F(SimOverTcp, ControllerThatStopsAnsweringIsDroppedAndReconnectedWhenItAnswersAgain) {
  start(512);
  ASSERT_TRUE(connected());
  server.withController([](sim::Controller& c) { c.faults().dropProbability = 1.0; });
  // True means the query failed. The test makes no CommError call here, so the status, panel and
  // closed socket checked next result from the query itself.
  EXPECT_TRUE(f->requests.Service_Query(0, 3, "?VI"));
  EXPECT_EQ(f->status(), "Communication error with Device");
  EXPECT_EQ(f->panel(), PanelState::Searching);
  EXPECT_EQ(f->interval(), 2000);
  EXPECT_FALSE(f->state.FTDI_Connected);
  EXPECT_FALSE(f->ethernet.hasSocket());
  f->ethSteps(1);
  EXPECT_EQ(f->manager.ethernetState(), Manager::kEthConnect);
  EXPECT_EQ(f->interval(), 500);
  // Faults have to go first, or the new connection would get no answers. connected() can't pass on
  // the old text, since the error has replaced it.
  server.withController([](sim::Controller& c) { c.faults().clear(); });
  ASSERT_TRUE(connected()) << f->status().toStdString();
  EXPECT_EQ(f->initialiseRuns, 2);
  EXPECT_GE(server.connectionsAccepted(), 2u);
}

TEST_F(SimOverTcp, ResetIdentifiesTheControllerAgainWithoutAnErrorMessage) {
  start(512);
  ASSERT_TRUE(connected());
  statusHistory().clear();
  // What the reset request of the cycle does.
  f->state.SeSoTCP_ResetIsPending = true;
  f->requests.CommSetTimeout(STimeout_Short);
  ASSERT_EQ(f->requests.Service_Set(0, 2, "RS"), kSetSuccess);
  // The next request of the cycle meets the rebooting controller.
  if (f->requests.Service_Query(0, 3, "?DS")) f->requests.CommError();
  EXPECT_FALSE(f->state.gbServiceComOK);
  EXPECT_TRUE(f->ethernet.hasSocket());  // kept open while the reset is pending
  // Waits for the second initialisation because the status can keep reading "Connected" during a
  // pending reset, and connected() could then return after its first step.
  ASSERT_TRUE(stepUntil([this] { return f->initialiseRuns == 2; })) << f->status().toStdString();
  EXPECT_EQ(f->status(), "Connected");
  EXPECT_FALSE(f->state.SeSoTCP_ResetIsPending);
  EXPECT_EQ(f->initialiseRuns, 2);
  // The whole history is searched, since a brief error message would be overwritten by the final
  // "Connected".
  for (const QString& status : statusHistory()) EXPECT_NE(status, "Communication error with Device");
}

TEST_F(SimOverTcp, ResetWhoseControllerNeverComesBackIsReportedAsALostLink) {
  start(512);
  ASSERT_TRUE(connected());
  f->state.SeSoTCP_ResetIsPending = true;
  f->requests.CommSetTimeout(STimeout_Short);
  ASSERT_EQ(f->requests.Service_Set(0, 2, "RS"), kSetSuccess);
  server.stop();
  if (f->requests.Service_Query(0, 3, "?DS")) f->requests.CommError();
  EXPECT_EQ(f->status(), "Connected");  // expected back for a while
  // One step leaves the connected state; each refused attempt then takes one start and eleven checks.
  const int attemptSteps = 12;
  // For n tries this is 1 + 12n steps, after which the reset is still pending; the next step,
  // number 2 + 12n, finds no tries left and reports the loss.
  f->ethSteps(1 + static_cast<int>(Manager::kTriesAfterReset) * attemptSteps);
  EXPECT_EQ(f->status(), "Connected");
  EXPECT_TRUE(f->state.SeSoTCP_ResetIsPending);
  f->ethSteps(1);
  EXPECT_EQ(f->status(), "Communication error with Device");
  EXPECT_EQ(f->panel(), PanelState::Searching);
  EXPECT_EQ(f->interval(), 2000);
  EXPECT_FALSE(f->state.SeSoTCP_ResetIsPending);
  EXPECT_FALSE(f->state.gbServiceComOK || f->state.gbBootloaderComOK);
  // It goes on trying, as after any lost link.
  EXPECT_EQ(f->manager.ethernetState(), Manager::kEthWaitConnection);
}

TEST_F(SimOverTcp, TakingTheConnectionOverForgetsWhatThePreviousOneLeft) {
  start(512);
  // The Ethernet link shares this store despite the flag's prefix. An acknowledgement left set
  // could be taken for the answer to a new request.
  f->requests.store().USB_AckReceived = true;
  ASSERT_TRUE(connected());
  EXPECT_FALSE(f->requests.store().USB_AckReceived);
}

}  // namespace
}  // namespace vkc::testing
