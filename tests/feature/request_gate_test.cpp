// The request gate: which connection serves which request, what is refused, and what happens
// to a request whose connection goes.

#include "feature/request_gate.h"

#include <gtest/gtest.h>

#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "link/link_state.h"

namespace vkc {
namespace {

// The gate is built on this fixture's own link, flags, controls and debug output, so a test
// changes the connection or reads the raised flags directly, without a real link.
struct GateFixture : ::testing::Test {
  GateFixture() {
    controls.add(ControlKind::Label, QStringLiteral("label_status"));
    controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_EnableDebugOutput")).setChecked(true);
    controls.add(ControlKind::TextBox, QStringLiteral("textBox_debug"));
  }
  // Changes the link state only. raise() is tried straight after it, while buttons and waiting
  // requests are checked after a following gate.update().
  void connection(bool service, bool bootloader, bool serviceDisabled = false) {
    link.gbServiceComOK = service;
    link.gbBootloaderComOK = bootloader;
    link.serviceComDisabled = serviceDisabled;
  }
  QString status() { return controls[QStringLiteral("label_status")].text(); }
  QString debugText() { return controls[QStringLiteral("textBox_debug")].text(); }

  ControlModel controls;
  LinkState link;
  RequestFlags flags;
  // Members are constructed in the order they are declared, so the controls exist before the debug
  // output that is built on them, and the gate comes last because it takes all four.
  DebugOutput debug{controls};
  RequestGate gate{link, flags, controls, debug};
};

TEST_F(GateFixture, EachRequestIsRaisedOnlyOnAConnectionThatServesIt) {
  struct Case {
    const char* name;
    bool service, bootloader, serviceDisabled;
    bool reset, controlPage, writeConfig;  // raised
  };
  // The three requests need more and more: Reset is raised with the bootloader connection alone,
  // ReadParameter needs the service connection, and WriteConfig also needs service communication
  // not to be disabled.
  const Case cases[] = {
      {"nothing connected", false, false, false, false, false, false},
      {"update only", false, true, false, true, false, false},
      {"full", true, true, false, true, true, true},
      {"full, service communication off", true, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one set of flags. Without this, the WriteConfig flag raised by "full" would
    // still be set in the last row, where false is expected.
    flags = RequestFlags{};
    connection(c.service, c.bootloader, c.serviceDisabled);
    EXPECT_EQ(gate.raise(&RequestFlags::gbButton_Reset), c.reset);
    EXPECT_EQ(gate.raise(&RequestFlags::gbButton_ReadParameter), c.controlPage);
    EXPECT_EQ(gate.raise(&RequestFlags::gbButton_WriteConfig_Clicked), c.writeConfig);
    EXPECT_EQ(flags.gbButton_Reset, c.reset);
    EXPECT_EQ(flags.gbButton_ReadParameter, c.controlPage);
    EXPECT_EQ(flags.gbButton_WriteConfig_Clicked, c.writeConfig);
  }
  // The address broadcast is sent while nothing is connected: not the gate's.
  connection(false, false);
  EXPECT_TRUE(gate.raise(&RequestFlags::gbButton_SetAddressAction));
}

TEST_F(GateFixture, ButtonsFollowTheConnectionAndKeepTheirOwnState) {
  Control& write = controls.add(ControlKind::Button, QStringLiteral("button_WriteConfig"));
  Control& download = controls.add(ControlKind::Button, QStringLiteral("button_LUT_Download"));
  download.setEnabled(false);  // nothing loaded
  gate.gateButton(write, RequestNeed::ServiceBlock);
  gate.gateButton(download, RequestNeed::ServiceBlock);
  // Expected before any update(): gating a button applies the present connection to it at once.
  EXPECT_FALSE(write.enabled());
  connection(true, true);
  gate.update();
  EXPECT_TRUE(write.enabled());
  // The connection now allows it, but the button's own state is still off; both must agree before
  // it is enabled.
  EXPECT_FALSE(download.enabled());
  download.setEnabled(true);
  // The button's own state takes effect without another update().
  EXPECT_TRUE(download.enabled());
  connection(true, true, /*serviceDisabled=*/true);
  gate.update();
  EXPECT_FALSE(write.enabled());
  EXPECT_FALSE(download.enabled());

  // A disabled button's click reaches no handler.
  int clicks = 0;
  QObject::connect(&write, &Control::clicked, [&clicks] { ++clicks; });
  write.click();
  connection(true, true);
  gate.update();
  write.click();
  // Two clicks, one counted: the first fell while service communication was disabled.
  EXPECT_EQ(clicks, 1);
}

TEST_F(GateFixture, ARequestLeftWhenItsConnectionGoesIsDroppedWithOneLineEach) {
  int losses = 0;
  gate.addLossHandler([&losses] { ++losses; });
  connection(true, true);
  gate.update();
  ASSERT_TRUE(gate.raise(&RequestFlags::gbButton_WriteConfig_Clicked));
  ASSERT_TRUE(gate.raise(&RequestFlags::gbButton_LUT1_Start));
  connection(false, false);
  gate.update();
  // A second update on the same dead link must report nothing again: one loss, one drop and one
  // debug line per request.
  gate.update();
  EXPECT_EQ(flags, RequestFlags{});
  EXPECT_EQ(losses, 1);
  EXPECT_EQ(gate.drops(&RequestFlags::gbButton_WriteConfig_Clicked), 1U);
  EXPECT_EQ(gate.drops(&RequestFlags::gbButton_Reset), 0U);
  EXPECT_EQ(debugText(), QStringLiteral("Write Config not carried out: the connection was lost\n"
                                        "Lookup Table CH1 Start not carried out: the connection was lost\n"));
  // The debug box keeps both lines, the status label just the last one written.
  EXPECT_EQ(status(), QStringLiteral("Lookup Table CH1 Start not carried out: the connection was lost"));

  // Service communication switched off while a write waits: the service block will not serve it.
  connection(true, true);
  gate.update();
  ASSERT_TRUE(gate.raise(&RequestFlags::gbButton_WriteConfig_Clicked));
  ASSERT_TRUE(gate.raise(&RequestFlags::gbButton_ReadLimit));
  connection(true, true, /*serviceDisabled=*/true);
  gate.update();
  EXPECT_FALSE(flags.gbButton_WriteConfig_Clicked);
  EXPECT_TRUE(flags.gbButton_ReadLimit);  // the Control page is served all the same
  EXPECT_EQ(status(), QStringLiteral("Write Config not carried out: service communication is disabled"));
  // Both connections stayed up, so the dropped write is not a loss and the handler's count stays
  // at 1.
  EXPECT_EQ(losses, 1);
}

}  // namespace
}  // namespace vkc
