// The connection's presentation: what the connection manager reports lands on the window's
// controls and colours, and the user's link choices reach the manager.

#include "app/connection_presenter.h"

#include <gtest/gtest.h>

#include "controls/colors.h"
#include "controls/control_model.h"
#include "link/connection_manager.h"
#include "link/request_layer.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

// The controls the presenter works with, as the window has them.
ControlModel& addConnectionControls(ControlModel& controls) {
  // The caption ends in a blank, which becomes part of the gap before "V 5.10" in the window
  // titles checked further down. The function returns the model it was given, so the call can
  // stand inside the initializer of the fixture's context.
  controls.add(ControlKind::Window, QStringLiteral("Form1"), QStringLiteral("VKC Service Software "));
  for (const char* name : {"label_status", "label_uc_Version", "label_uc_BuildNumber", "label_ComBranchId",
                           "label_DeviceAddressForServiceCom", "label_ServiceSoftware_Connection", "label_Ethernet_IP",
                           "label_Bar_ObjectTemp1", "label_Bar_ObjectTemp2"}) {
    controls.add(ControlKind::Label, QLatin1String(name));
  }
  controls.add(ControlKind::Panel, QStringLiteral("panel_connect"));
  controls.add(ControlKind::Timer, QStringLiteral("timer_com"));
  for (const char* name : {"textBox_ApplicationArguments", "textBox_Ethernet_IP", "textBox_DeviceAddressForServiceCom"}) {
    controls.add(ControlKind::TextBox, QLatin1String(name));
  }
  controls.add(ControlKind::TextBox, QStringLiteral("textBox_InitialComSpeed"), QStringLiteral("57600"));
  controls.add(ControlKind::TextBox, QStringLiteral("textBox_HiComSpeed"), QStringLiteral("1000000"));
  // The reference to the new control is kept because its items and selection are set after it is
  // added. Index 0 is USB and index 1 is Ethernet; the tests choose the kind of link by that
  // number.
  Control& combo = controls.add(ControlKind::ComboBox, QStringLiteral("comboBox_ServiceSoftware_Connection"));
  combo.setItems({QStringLiteral("USB"), QStringLiteral("Ethernet")});
  combo.setSelectedIndex(0);
  controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_Enable_SetAddress"));
  controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_DisableSericeCom"));
  controls.add(ControlKind::Button, QStringLiteral("button_SetDeviceAddressForServiceCom"));
  return controls;
}

// A presenter of its own on its own controls; the harness's Form1 supplies the core services.
// It is the connection manager's view while it lives.
struct PresenterTest : ::testing::Test {
  // Runs after all members are built, so the presenter has already asked the context for its
  // controls. A name that addConnectionControls lacks throws MissingControls here and fails the
  // test in its set-up, not at some later assertion.
  PresenterTest() { context.checkControls(QStringLiteral("connection")); }

  Control& control(const char* name) { return controls[QLatin1String(name)]; }
  ConnectionManager& connection() { return harness.form.connection(); }

  // Declared first, so it is built before and destroyed after everything below. The context and
  // the presenter work with the request layer, link state and connection manager of its form.
  Form1Harness harness;
  ControlModel controls;
  CycleSlots cycle;
  AfterConnectSteps afterConnect;
  TimerRegistry timers;
  RemoteCommands remote;
  CycleActivity activity;
  Attendance attendance;
  // addConnectionControls fills the model while this member is being initialized, so the controls
  // exist before the presenter, the next member, looks for them. The model and the cycle,
  // after-connect, timer and remote registries are the test's own; the request gate is the form's.
  FeatureContext context{
      FeatureServices{addConnectionControls(controls), harness.form.requests(), harness.form.link(), connection(),
                      harness.simLink, harness.form.flags(), harness.form.params(), harness.dialogs,
                      harness.form.debug(), harness.sleeper, harness.settings, StartupOptions{}, activity, attendance,
                      harness.form.messages()},
      FeatureRegistries{cycle, afterConnect, timers, remote, harness.form.requestGate()}};
  // The last member: it needs the finished context, and it is destroyed first, while the form's
  // connection manager still exists.
  ConnectionPresenter presenter{context};
};

TEST_F(PresenterTest, PanelStatesShowTheirColours) {
  const std::pair<PanelState, QColor> cases[] = {
      {PanelState::Searching, colors::kRed},
      {PanelState::Connected, colors::kLime},
      {PanelState::UpdateOnly, colors::kOrange},
      {PanelState::Unusable, colors::kBlack},
  };
  // One presenter goes through all four states, so each call has to replace the colour that the
  // previous state left on the panel.
  for (const auto& [state, colour] : cases) {
    presenter.showPanel(state);
    EXPECT_EQ(control("panel_connect").backColor(), colour);
  }
}

TEST_F(PresenterTest, ReportsLandOnTheirControls) {
  presenter.showStatus(QStringLiteral("Scanning USB: ..."));
  presenter.setCycleInterval(123);
  presenter.setCycleEnabled(false);
  presenter.showFirmware(QStringLiteral("5.12"), QStringLiteral("34"));
  presenter.showBranchId(QStringLiteral("NoAnswer"));
  EXPECT_EQ(control("label_status").text(), "Scanning USB: ...");
  // The interval lands in the timer control's value and the on/off state in its enabled flag. The
  // two are independent: disabling the cycle leaves 123 in place.
  EXPECT_EQ(control("timer_com").value(), 123);
  EXPECT_FALSE(control("timer_com").enabled());
  // Checked in both directions, so a timer control that merely happened to be disabled cannot
  // pass.
  presenter.setCycleEnabled(true);
  EXPECT_TRUE(control("timer_com").enabled());
  // The labels' tags carry the values on to the features that read them.
  for (const auto& [name, text] : {std::pair{"label_uc_Version", "5.12"}, std::pair{"label_uc_BuildNumber", "34"},
                                   std::pair{"label_ComBranchId", "NoAnswer"}}) {
    EXPECT_EQ(control(name).text(), text) << name;
    EXPECT_EQ(control(name).tag(), text) << name;
  }
}

TEST_F(PresenterTest, SetAndReconnectTakesTheChoicesFromTheControlsAndShowsThem) {
  connection().setProgramPath(QStringLiteral("/opt/vkc/bin/vkc-service"));
  // All choices are in place before the click, which carries them to the manager and starts the
  // reconnect. Index 1 is Ethernet, so ConETH has to become true.
  control("comboBox_ServiceSoftware_Connection").setSelectedIndex(1);
  control("textBox_Ethernet_IP").setText(QStringLiteral("10.0.0.5"));
  control("textBox_DeviceAddressForServiceCom").setText(QStringLiteral("3"));
  // Switched off beforehand, so an enabled timer at the end shows that the reconnect started the
  // cycle again.
  control("timer_com").setEnabled(false);
  control("button_SetDeviceAddressForServiceCom").click();

  EXPECT_TRUE(harness.form.link().ConETH);
  // The address is typed as text but held in the link state as a number: "3" becomes 3. The label
  // further down shows the text.
  EXPECT_EQ(harness.form.link().ServiceSWAddress, 3);
  EXPECT_EQ(control("label_ServiceSoftware_Connection").text(), "Ethernet");
  EXPECT_EQ(control("label_Ethernet_IP").text(), "10.0.0.5");
  EXPECT_EQ(control("label_DeviceAddressForServiceCom").text(), "3");
  // Of the program path just the last part is shown: "/opt/vkc/bin/vkc-service" becomes
  // "vkc-service". After it come the choices as start arguments, /IP with the host and /DevAddr
  // with the address, so the line can be used to start the program with the same connection.
  EXPECT_EQ(control("textBox_ApplicationArguments").text(), "vkc-service /IP 10.0.0.5 /DevAddr 3");
  EXPECT_EQ(control("label_status").text(), "Connecting Ehernet: ...");
  EXPECT_EQ(control("panel_connect").backColor(), colors::kRed);
  // No link was open, so nothing to wait for.
  EXPECT_EQ(control("timer_com").value(), 1);
  EXPECT_TRUE(control("timer_com").enabled());
  EXPECT_EQ(control("Form1").text(), "VKC Service Software           V 5.10          Ethernet:   10.0.0.5   #3");
}

// No button is clicked here: a change of the control alone has to reach the manager's settings.
TEST_F(PresenterTest, SpeedsAndAddressSettingModeFollowTheControls) {
  control("textBox_InitialComSpeed").setText(QStringLiteral("115200"));
  // The speeds are carried on as text. "fast" arrives unchanged, so a reader of these settings
  // cannot rely on finding a number there.
  control("textBox_HiComSpeed").setText(QStringLiteral("fast"));
  control("checkBox_Enable_SetAddress").setChecked(true);
  EXPECT_EQ(connection().settings().initialSpeed, "115200");
  EXPECT_EQ(connection().settings().highSpeed, "fast");
  EXPECT_TRUE(connection().settings().setAddressMode);
  control("checkBox_Enable_SetAddress").setChecked(false);
  EXPECT_FALSE(connection().settings().setAddressMode);
}

TEST_F(PresenterTest, DisableServiceCommunicationFollowsItsCheckBox) {
  LinkState& link = harness.form.link();
  // The starting state is checked first, so the true after ticking the box is known to be a
  // change.
  EXPECT_FALSE(link.serviceComDisabled);
  control("checkBox_DisableSericeCom").setChecked(true);
  EXPECT_TRUE(link.serviceComDisabled);
  control("checkBox_DisableSericeCom").setChecked(false);
  EXPECT_FALSE(link.serviceComDisabled);
}

// The cycle that made the failed request re-arms the timer when it ends; a broken link must not
// start it in the middle of the cycle.
TEST_F(PresenterTest, BrokenLinkShowsTheErrorWithoutStartingTheTimer) {
  struct Case {
    bool noDelay;
    int interval;
  };
  // The delay before the next attempt depends on SeSoTCP_NoUSBDelay: false gives an interval of
  // 2000, true gives 1. The loop sets the whole starting state again for each case, so the second
  // does not depend on what the first CommError left in the link.
  for (const Case& c : {Case{false, 2000}, Case{true, 1}}) {
    LinkState& link = harness.form.link();
    link.FTDI_Connected = true;
    link.SeSoTCP_NoUSBDelay = c.noDelay;
    control("timer_com").setEnabled(false);
    // Painted first, so the loss of the colour can be seen. A QColor that is not valid means the
    // control has no colour of its own.
    control("label_Bar_ObjectTemp1").setBackColor(colors::kLime);
    harness.form.requests().CommError();
    EXPECT_EQ(control("label_status").text(), "Communication error with Device");
    EXPECT_EQ(control("panel_connect").backColor(), colors::kRed);
    EXPECT_EQ(control("timer_com").value(), c.interval);
    EXPECT_FALSE(control("timer_com").enabled());
    EXPECT_FALSE(control("label_Bar_ObjectTemp1").backColor().isValid());
  }
}

TEST_F(PresenterTest, BrokenLinkDuringAResetOnlyTakesTheColourOffTheBars) {
  LinkState& link = harness.form.link();
  link.FTDI_Connected = true;
  link.SeSoTCP_ResetIsPending = true;
  // Status, colour and interval all differ from what a broken link shows otherwise (the error
  // text, red, 2000 or 1), so a write to any of them during the reset would be noticed.
  presenter.showStatus(QStringLiteral("Connected"));
  presenter.showPanel(PanelState::Connected);
  presenter.setCycleInterval(100);
  control("label_Bar_ObjectTemp2").setBackColor(colors::kLime);
  harness.form.requests().CommError();
  EXPECT_EQ(control("label_status").text(), "Connected");
  EXPECT_EQ(control("panel_connect").backColor(), colors::kLime);
  EXPECT_EQ(control("timer_com").value(), 100);
  EXPECT_FALSE(control("label_Bar_ObjectTemp2").backColor().isValid());
}

TEST_F(PresenterTest, AnUnexpectedTimeoutModeShowsAnErrorBox) {
  harness.form.requests().CommSetTimeout(7);
  // An assertion that ends the test, because front() on an empty list is undefined. The count of
  // one also shows that a single call brings up a single box.
  ASSERT_EQ(harness.dialogs.messages().size(), 1u);
  const MessageBoxRequest& shown = harness.dialogs.messages().front();
  EXPECT_EQ(shown.text, "CommSetTimeout: unexpected case!");
  EXPECT_EQ(shown.caption, "VKC Service Software");
  EXPECT_EQ(shown.buttons, MessageButtons::OK);
  EXPECT_EQ(shown.icon, MessageIcon::Error);
}

// The window's own presenter, attached from the feature list.
TEST(ConnectionInTheWindow, SetAndReconnectIsBoundAndTheTitleFollows) {
  Form1Harness harness;
  // The link choice is left alone, so the reconnect goes over USB. The title then names no host,
  // just "USB:" and the address.
  harness.control("textBox_DeviceAddressForServiceCom").setText(QStringLiteral("12"));
  harness.control("button_SetDeviceAddressForServiceCom").click();
  EXPECT_EQ(harness.control("label_status").text(), "Scanning USB: ...");
  EXPECT_EQ(harness.control("label_DeviceAddressForServiceCom").text(), "12");
  EXPECT_EQ(harness.control("Form1").text(), "VKC Service Software           V 5.10          USB:   #12");
}

}  // namespace
}  // namespace vkc::test
