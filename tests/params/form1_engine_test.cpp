// The engine inside the main window: connecting fills the window from the simulated
// controller, and the communication cycle keeps the live values and the entry colours current.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "app/form1.h"
#include "controls/colors.h"
#include "errors/error_catalogue.h"
#include "tests/params/engine_fixture.h"

namespace vkc::test {
namespace {

struct Form1WithSim : ::testing::Test {
  Form1WithSim() {
    // The link stands already: the cycle's connection step has nothing to do.
    form.cycle().steps().ETH_ComManagement = {};
    form.cycle().steps().FTDI_ComManagement = {};
    LinkState& link = form.link();
    link.ConETH = true;
    link.FTDI_Connected = true;
    link.gbServiceComOK = true;
    link.gbBootloaderComOK = true;
    link.ServiceSWAddress = sim.address();
    form.requests().setEthernetLink(&simLink);
    form.connection().initialise_service();
  }

  Control& control(const char* name) { return form.controls()[QLatin1String(name)]; }

  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  ScriptedDialogs dialogs;
  CountingSleeper sleeper;
  Form1 form{dialogs, sleeper, settings};
  sim::Controller sim{sim::ControllerOptions{1, true}};
  SimFrameLink simLink{sim};
};

TEST_F(Form1WithSim, ConnectingFillsTheWindowAndEveryCycleKeepsItCurrent) {
  EXPECT_EQ(control("label_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("25"));
  EXPECT_EQ(control("label_PAR_TEC1_MODE").text(), QStringLiteral("Temperature Controller"));
  EXPECT_EQ(control("label_PAR_DISP_DEF_TEXT1").text().toStdString(), sim.displayText(6024, 1));
  EXPECT_TRUE(simLink.payloadsStartingWith("?PL").size() > 250);

  ASSERT_TRUE(sim.setParameter(0x01010020, 1, 183));
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("999"));
  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("30"));
  simLink.sent.clear();
  form.CommunicationManagement();
  EXPECT_EQ(simLink.payloadsStartingWith("?PX").size(), 3U);
  EXPECT_EQ(simLink.payloadsStartingWith("?DS").size(), 1U);
  EXPECT_EQ(control("label_ErrorDescription").text(), QStringLiteral("Communication Watchdog"));
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").backColor(), colors::kInvalidEntry);
  EXPECT_EQ(control("textBox_PAR_TEMP2_REGUL_NOM").backColor(), colors::kDefault);
  EXPECT_FALSE(control("label_DriverStatus").text().isEmpty());

  // A write reaches the controller, and the read-only target follows in the next cycle.
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  form.params().PAR_Config(ParConfigMode::WriteAll);
  EXPECT_EQ(sim.parameter(0x00020014, 1), 30.0);
  EXPECT_EQ(sim.parameter(0x00020014, 2), 30.0);
  sim.advance(std::chrono::milliseconds(200));
  form.CommunicationManagement();
  EXPECT_EQ(control("label_TargetObjectTemp1").text(), QStringLiteral("30.000"));
}

}  // namespace
}  // namespace vkc::test
