#include "app/communication_cycle.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "app/request_flags.h"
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
  RequestLayer requests{link, controls, debug, dialogs, sleeper};
  CommunicationCycle cycle{controls, link, flags, requests};
  QStringList calls;

  CycleFixture() {
    controls.add(ControlKind::Timer, QStringLiteral("timer_com"));
    controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_DisableSericeCom"));
    for (const char* name : {"button_ReadConfig", "button_WriteConfig", "button_Send_zrpar_String"}) {
      controls.add(ControlKind::Button, QLatin1String(name)).setEnabled(false);
    }
    CycleSteps& s = cycle.steps();
    record(s.ETH_ComManagement, "ETH_ComManagement");
    record(s.FTDI_ComManagement, "FTDI_ComManagement");
    record(s.PAR_ConfigValidate, "PAR_Config(8)");
    record(s.BootloaderRun, "BootloaderRun");
    record(s.ResetTheDevice, "ResetTheDevice");
    record(s.PAR_ConfigCyclicRead, "PAR_Config(4)");
    record(s.ServiceEvents, "ServiceEvents");
    record(s.ServiceSpecialFunctions, "ServiceSpecialFunctions");
    record(s.AutoTune_Run, "AutoTune_Run");
    record(s.LUT_Run, "LUT_Run");
    record(s.GetFlashStatus, "GetFlashStatus");
    record(s.FastGraph_Run, "FastGraph_Run");
    record(s.ControlEvents, "ControlEvents");
    record(s.Debug_WriteMonitorDataToFile, "Debug_WriteMonitorDataToFile");
    record(s.DSO_Run, "DSO_Run");
    record(s.SetStateInfo, "SetStateInfo");
    record(s.SeSoTCP_Run, "SeSoTCP_Run");
    record(s.CalculateMonitorCHxActualOutputPower, "CalculateMonitorCHxActualOutputPower");
  }

  void record(CycleSteps::Step& step, const char* name) {
    step = [this, name] { calls << QLatin1String(name); };
  }

  QStringList runCycle() {
    calls.clear();
    cycle.CommunicationManagement();
    return calls;
  }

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

TEST_F(CycleFixture, ResetRequestWaitsForAConnection) {
  flags.gbButton_Reset = true;
  runCycle();
  EXPECT_FALSE(calls.contains(QStringLiteral("ResetTheDevice")));
  EXPECT_TRUE(flags.gbButton_Reset);

  link.gbBootloaderComOK = true;
  runCycle();
  EXPECT_TRUE(calls.contains(QStringLiteral("ResetTheDevice")));
  EXPECT_FALSE(flags.gbButton_Reset);
  EXPECT_TRUE(link.SeSoTCP_ResetIsPending);
  EXPECT_EQ(link.FTDI_QueryTimeout, 100u);
}

TEST_F(CycleFixture, FirmwareUpdateRunsTheServiceBlockInOneCycleOutOfEleven) {
  link.gbServiceComOK = true;
  runCycle();
  EXPECT_TRUE(serviceBlockRan());
  flags.gbButton_Bootloader = true;
  QString pattern;
  for (int i = 0; i < 22; ++i) {
    runCycle();
    pattern += serviceBlockRan() ? QLatin1Char('X') : QLatin1Char('.');
    EXPECT_TRUE(calls.contains(QStringLiteral("BootloaderRun")));
  }
  EXPECT_EQ(pattern, QStringLiteral("..........X..........X"));
  flags.gbButton_Bootloader = false;
  runCycle();
  EXPECT_TRUE(serviceBlockRan());
}

}  // namespace
}  // namespace vkc
