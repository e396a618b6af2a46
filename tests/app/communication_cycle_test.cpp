#include "app/communication_cycle.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <utility>
#include <vector>

#include "feature/request_flags.h"
#include "feature/request_gate.h"
#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "controls/scripted_dialogs.h"
#include "link/request_layer.h"
#include "tests/support/scripted_link.h"

namespace vkc {
namespace {

struct CycleFixture : ::testing::Test {
  ControlModel controls;
  LinkState link;
  RequestFlags flags;
  DebugOutput debug{controls};
  ScriptedDialogs dialogs;
  testing::CountingSleeper sleeper;
  RequestLayer requests{link, sleeper, [this](const QString& line) { debug.DebugMsg(line); }};
  CycleSlots cycleSlots;
  RequestGate gate{link, flags, controls, debug};
  CycleActivity activity;
  // A simulated clock: each test moves it as its cycles would take.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  CommunicationCycle cycle{controls, link, flags, requests, cycleSlots, gate, activity, [this] { return now; }};
  QStringList calls;

  CycleFixture() {
    controls.add(ControlKind::Timer, QStringLiteral("timer_com"));
    controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_DisableSericeCom"));
    Control& writeConfig = controls.add(ControlKind::Button, QStringLiteral("button_WriteConfig"));
    gate.gateButton(writeConfig, RequestNeed::ServiceBlock);
    const std::pair<CycleSlot, const char*> names[] = {
        {CycleSlot::ETH_ComManagement, "ETH_ComManagement"},
        {CycleSlot::FTDI_ComManagement, "FTDI_ComManagement"},
        {CycleSlot::PAR_ConfigValidate, "PAR_Config(8)"},
        {CycleSlot::BootloaderRun, "BootloaderRun"},
        {CycleSlot::ResetTheDevice, "ResetTheDevice"},
        {CycleSlot::PAR_ConfigCyclicRead, "PAR_Config(4)"},
        {CycleSlot::ServiceEvents, "ServiceEvents"},
        {CycleSlot::ServiceSpecialFunctions, "ServiceSpecialFunctions"},
        {CycleSlot::AutoTune_Run, "AutoTune_Run"},
        {CycleSlot::LUT_Run, "LUT_Run"},
        {CycleSlot::GetFlashStatus, "GetFlashStatus"},
        {CycleSlot::FastGraph_Run, "FastGraph_Run"},
        {CycleSlot::ControlEvents, "ControlEvents"},
        {CycleSlot::Debug_WriteMonitorDataToFile, "Debug_WriteMonitorDataToFile"},
        {CycleSlot::DSO_Run, "DSO_Run"},
        {CycleSlot::SetStateInfo, "SetStateInfo"},
        {CycleSlot::SeSoTCP_Run, "SeSoTCP_Run"},
        {CycleSlot::CalculateMonitorCHxActualOutputPower, "CalculateMonitorCHxActualOutputPower"},
    };
    for (const auto& entry : names) {
      const auto name = entry.second;
      cycleSlots.add(entry.first, [this, name] { calls << QLatin1String(name); });
    }
  }

  QStringList runCycle() {
    // Clearing first makes the returned list the record of exactly one cycle. `calls` keeps the
    // same content afterwards, so a test can also query it directly.
    calls.clear();
    cycle.CommunicationManagement();
    return calls;
  }

  // Judges the block by its first step alone, and by the latest runCycle(), since that call
  // empties the record.
  bool serviceBlockRan() const { return calls.contains(QStringLiteral("PAR_Config(4)")); }
};

const QStringList kAlways = {"DSO_Run", "SetStateInfo", "SeSoTCP_Run", "CalculateMonitorCHxActualOutputPower"};
const QStringList kServiceBlock = {"PAR_Config(4)", "ServiceEvents", "ServiceSpecialFunctions", "AutoTune_Run",
                                   "LUT_Run",       "GetFlashStatus", "FastGraph_Run"};

TEST_F(CycleFixture, OrderOfCallsByConnectionLevel) {
  struct Case {
    const char* name;
    bool ethernet, service, bootloader, disableService;
    QStringList expected;
  };
  const Case cases[] = {
      {"no connection over USB", false, false, false, false,
       QStringList{"FTDI_ComManagement", "PAR_Config(8)"} + kAlways},
      {"update-only over Ethernet", true, false, true, false,
       QStringList{"ETH_ComManagement", "PAR_Config(8)", "BootloaderRun"} + kAlways},
      {"full connection", false, true, true, false,
       QStringList{"FTDI_ComManagement", "PAR_Config(8)", "BootloaderRun"} + kServiceBlock +
           QStringList{"ControlEvents", "Debug_WriteMonitorDataToFile"} + kAlways},
      {"service communication disabled", false, true, true, true,
       QStringList{"FTDI_ComManagement", "PAR_Config(8)", "BootloaderRun", "ControlEvents",
                   "Debug_WriteMonitorDataToFile"} +
           kAlways},
  };
  // The cases share one fixture, so state carries over from row to row; that is why all four
  // inputs are set again each time. In the last row the service link is still up: only the seven
  // service steps drop out, while ControlEvents still runs and the button stays enabled.
  for (const Case& c : cases) {
    link.ConETH = c.ethernet;
    link.gbServiceComOK = c.service;
    link.gbBootloaderComOK = c.bootloader;
    controls[QStringLiteral("checkBox_DisableSericeCom")].setChecked(c.disableService);
    EXPECT_EQ(runCycle(), c.expected) << c.name;
    EXPECT_EQ(controls[QStringLiteral("button_WriteConfig")].enabled(), c.service) << c.name;
    EXPECT_TRUE(controls[QStringLiteral("timer_com")].enabled()) << c.name;
  }
}

// A reset asked for while no controller is connected would reset whichever one connects next;
// one asked for on a connection that is gone belongs to that connection, even when the
// connection step of the very next cycle brings a controller back.
TEST_F(CycleFixture, AResetBelongsToTheConnectionItWasAskedOn) {
  Control& status = controls.add(ControlKind::Label, QStringLiteral("label_status"));
  Control& reset = controls.add(ControlKind::Button, QStringLiteral("button_Reset"));
  gate.gateButton(reset, RequestNeed::AnyConnection);
  bool reconnect = false;
  cycleSlots.replace(CycleSlot::FTDI_ComManagement, [&] {
    if (reconnect) link.gbBootloaderComOK = true;
  });

  runCycle();
  EXPECT_FALSE(reset.enabled());
  EXPECT_FALSE(gate.raise(&RequestFlags::gbButton_Reset));
  link.gbBootloaderComOK = true;
  runCycle();
  EXPECT_FALSE(calls.contains(QStringLiteral("ResetTheDevice")));
  EXPECT_TRUE(reset.enabled());

  // The link is chosen again between two cycles; the next connection step finds a controller.
  EXPECT_TRUE(gate.raise(&RequestFlags::gbButton_Reset));
  link.gbBootloaderComOK = false;
  reconnect = true;
  runCycle();
  EXPECT_TRUE(link.gbBootloaderComOK);
  EXPECT_FALSE(calls.contains(QStringLiteral("ResetTheDevice")));
  EXPECT_FALSE(flags.gbButton_Reset);
  EXPECT_EQ(status.text(), QStringLiteral("Reset TEC not carried out: the connection was lost"));
  EXPECT_EQ(gate.drops(&RequestFlags::gbButton_Reset), 1U);

  // Asked for on the standing connection: sent in the next cycle.
  EXPECT_TRUE(gate.raise(&RequestFlags::gbButton_Reset));
  runCycle();
  EXPECT_TRUE(calls.contains(QStringLiteral("ResetTheDevice")));
  EXPECT_FALSE(flags.gbButton_Reset);
  EXPECT_TRUE(link.SeSoTCP_ResetIsPending);
  EXPECT_EQ(link.FTDI_QueryTimeout, 100u);
}

// While an update runs, the service block runs in one cycle out of eleven and at most every five
// seconds, the state is read at most once a second: however long a cycle takes, the download
// keeps the line (a download over TCP takes a millisecond a cycle, over USB about 45 ms). Once the
// update has ended, both run in the next cycle again.
TEST_F(CycleFixture, AnUpdateKeepsTheServiceBlockAndTheStateReadToASlowPace) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    milliseconds cycle;
    int cycles;
    std::vector<int> serviceBlockCycles;  // the cycles of the update that ran the block
    int stateReads;
  };
  const Case cases[] = {
      {"download over TCP", milliseconds(1), 12000, {5000, 10000}, 12},
      {"download over USB", milliseconds(46), 240, {109, 218}, 10},
      {"cycles of a second (the waiting states)", milliseconds(1000), 24, {11, 22}, 24},
  };
  link.gbServiceComOK = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flags.gbButton_Bootloader = false;
    runCycle();
    ASSERT_TRUE(serviceBlockRan());
    ASSERT_TRUE(calls.contains(QStringLiteral("SetStateInfo")));
    flags.gbButton_Bootloader = true;
    std::vector<int> serviceBlockCycles;
    int stateReads = 0;
    for (int i = 1; i <= c.cycles; ++i) {
      now += c.cycle;
      runCycle();
      if (serviceBlockRan()) serviceBlockCycles.push_back(i);
      stateReads += calls.count(QStringLiteral("SetStateInfo"));
      // The update's own steps and the remote server's run in every cycle.
      ASSERT_TRUE(calls.contains(QStringLiteral("BootloaderRun")));
      ASSERT_TRUE(calls.contains(QStringLiteral("SeSoTCP_Run")));
    }
    EXPECT_EQ(serviceBlockCycles, c.serviceBlockCycles);
    EXPECT_EQ(stateReads, c.stateReads);
    flags.gbButton_Bootloader = false;
    now += c.cycle;
    runCycle();
    EXPECT_TRUE(serviceBlockRan());
    EXPECT_TRUE(calls.contains(QStringLiteral("SetStateInfo")));
  }
}

// Only the reading is slowed: a button or remote request raised during an update is served in
// the block's next turn of the eleven cycles, also when its time would not have come yet.
TEST_F(CycleFixture, ARequestRaisedDuringAnUpdateIsServedWithinElevenCycles) {
  link.gbServiceComOK = true;
  runCycle();
  flags.gbButton_Bootloader = true;
  flags.gbButton_ReadConfig_Clicked = true;
  std::vector<int> serviceBlockCycles;
  for (int i = 1; i <= 30; ++i) {
    now += std::chrono::milliseconds(1);
    runCycle();
    if (serviceBlockRan()) {
      serviceBlockCycles.push_back(i);
      flags.gbButton_ReadConfig_Clicked = false;  // as the block's step serves it
    }
  }
  EXPECT_EQ(serviceBlockCycles, std::vector<int>{11});
}

TEST_F(CycleFixture, SlotsHoldSeveralStepsAndTestsCanStandInForOne) {
  cycleSlots.add(CycleSlot::SetStateInfo, [this] { calls << QStringLiteral("second SetStateInfo"); });
  // mid(2, 3) steps over the link step and PAR_Config(8), which come first, and shows that steps
  // added to one slot run in the order they were added.
  EXPECT_EQ(runCycle().mid(2, 3),
            (QStringList{"DSO_Run", "SetStateInfo", "second SetStateInfo"}));
  cycleSlots.replace(CycleSlot::SetStateInfo, {});
  EXPECT_FALSE(runCycle().contains(QStringLiteral("SetStateInfo")));
}

// A message box shown from a step runs an event loop in which the timer can fire: the nested
// cycle must not run, and the timer stays off until the outer cycle ends.
TEST_F(CycleFixture, ACycleNeverRunsInsideAnother) {
  Control& timer = controls[QStringLiteral("timer_com")];
  cycleSlots.replace(CycleSlot::SetStateInfo, [&] {
    calls << QStringLiteral("SetStateInfo");
    timer.setEnabled(true);  // what a communication error used to do
    // A nested cycle that did run would reach this same step again and recurse without end.
    cycle.CommunicationManagement();
  });
  const QStringList ran = runCycle();
  EXPECT_EQ(ran.count(QStringLiteral("PAR_Config(8)")), 1);
  EXPECT_TRUE(timer.enabled());
  // The guard must be released when the outer cycle ends: the next call runs a full cycle again.
  EXPECT_EQ(runCycle().count(QStringLiteral("PAR_Config(8)")), 1);
}

// A remote request answered between cycles is device work too: a tick that its message box's
// event loop delivers starts no cycle, and the cycle marks the thread busy while it runs.
TEST_F(CycleFixture, NoCycleRunsWhileOtherDeviceWorkHoldsTheThread) {
  {
    // The braces end the scope before the next runCycle(); held any longer, it would turn that
    // cycle away as well.
    const CycleActivity::Scope remoteReply(activity);
    EXPECT_TRUE(runCycle().isEmpty());
  }
  bool busyInStep = false;
  cycleSlots.replace(CycleSlot::SetStateInfo, [&] { busyInStep = activity.busy(); });
  runCycle();
  EXPECT_TRUE(busyInStep);
  EXPECT_FALSE(activity.busy());
  EXPECT_TRUE(controls[QStringLiteral("timer_com")].enabled());
}

}  // namespace
}  // namespace vkc
