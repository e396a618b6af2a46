// The seam every feature attaches through: a feature that asks for a control the window lacks
// stops the start-up with its name; every feature attaches to the shipped window; a button
// nothing handles is disabled; timer controls drive real timers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "controls/control_model.h"
#include "feature/feature_context.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

// Looking up a missing control does not fail at once. The context collects the names, and
// checkControls throws one error for all of them, in the order they were asked for, so one
// start-up shows the complete list.
TEST(FeatureContext, MissingControlsStopTheStartUpWithTheFeatureAndEveryMissingName) {
  Form1Harness harness;
  ControlModel controls;
  controls.add(ControlKind::Button, QStringLiteral("button_Present"));
  CycleSlots cycleSlots;
  AfterConnectSteps afterConnect;
  TimerRegistry timers;
  RemoteCommands remote;
  FeatureServices services = {controls, harness.form.requests(), harness.form.link(), harness.form.connection(),
                              harness.simLink, harness.form.flags(), harness.form.params(), harness.dialogs,
                              harness.form.debug(), harness.sleeper, harness.settings, StartupOptions{},
                              harness.form.activity(), harness.form.attendance(), harness.form.messages()};
  FeatureContext context(services, FeatureRegistries{cycleSlots, afterConnect, timers, remote, harness.form.requestGate()});

  // A control that exists is handed out as the model's own object, not as a copy, and its name
  // stays out of the error text.
  EXPECT_EQ(&context.control("button_Present"), controls.find(QStringLiteral("button_Present")));
  context.control("label_Gone");
  context.control("textBox_AlsoGone");
  try {
    context.checkControls(QStringLiteral("lookup tables"));
    // Reached when nothing was thrown; without it the test would pass silently in that case.
    FAIL() << "missing controls went unnoticed";
  } catch (const MissingControls& defect) {
    EXPECT_STREQ(defect.what(),
                 "The feature \"lookup tables\" needs controls the window does not have: label_Gone, textBox_AlsoGone");
  }
  // The collected names are gone after the throw, so one feature's missing controls are not blamed
  // on the next one checked.
  EXPECT_NO_THROW(context.checkControls(QStringLiteral("next feature")));
}

TEST(FeatureSeam, EveryFeatureAttachesToTheShippedWindowAndUnhandledButtonsAreDisabled) {
  Form1Harness harness;  // throws when a feature misses a control
  int buttons = 0;
  for (const auto& control : harness.form.controls().all()) {
    if (control->kind() != ControlKind::Button) continue;
    ++buttons;
    if (!control->hasClickHandlers()) {
      EXPECT_FALSE(control->enabled()) << control->name().toStdString();
    }
  }
  // Guards the loop above, which would pass without checking anything if the window had no
  // buttons.
  EXPECT_GT(buttons, 40);
  // Nothing is connected yet: a button that asks the controller for something waits for one.
  EXPECT_FALSE(harness.control("button_Reset").enabled());
  // Logging in needs no controller, so this button is usable before harness.connect().
  EXPECT_TRUE(harness.control("button_login").enabled());
  harness.connect();
  EXPECT_TRUE(harness.control("button_Reset").enabled());
}

TEST(FeatureSeam, DisplayCopyButtonsCopyTheDeviceTextIntoTheNewTextBox) {
  Form1Harness harness;
  harness.control("label_PAR_DISP_ALT_TEXT2").setText("Obj {1000;2;3;6}");
  harness.control("button_COPY_DISP_ALT_TEXT2").click();
  EXPECT_EQ(harness.control("textBox_PAR_DISP_ALT_TEXT2").text(), "Obj {1000;2;3;6}");
  // The neighbouring box stays empty, which shows that the button is bound to its own pair of
  // label and text box.
  EXPECT_EQ(harness.control("textBox_PAR_DISP_DEF_TEXT2").text(), "");
}

TEST(TimerRegistry, ATimerControlStartsStopsAndPacesItsTimer) {
  // QCoreApplication keeps references to argc and argv, so these variables have to outlive it. The
  // application itself is needed because the ticks are delivered by its event processing.
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  Control timer(ControlKind::Timer, QStringLiteral("timer_test"));
  timer.setValue(1);
  timer.setEnabled(false);
  // Declared before the registry, so the counter that the callback refers to is still there when
  // the registry is destroyed.
  int ticks = 0;
  TimerRegistry registry;
  registry.bind(timer, [&ticks] { ++ticks; });

  // Keeps processing events until the time is up. A single processEvents call may return early,
  // before a timer is due.
  const auto runEventsFor = [](int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  runEventsFor(30);
  EXPECT_EQ(ticks, 0) << "a disabled timer control must not tick";
  timer.setEnabled(true);
  runEventsFor(30);
  EXPECT_GT(ticks, 0);
  timer.setEnabled(false);
  // Taken after the timer is disabled and compared after another 30 ms, so a late tick would show
  // as a difference.
  const int stoppedAt = ticks;
  runEventsFor(30);
  EXPECT_EQ(ticks, stoppedAt);
}

}  // namespace
}  // namespace vkc::test
