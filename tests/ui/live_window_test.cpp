// The real window on a real Form1 connected over TCP to the simulated controller: after
// connecting and logging in, every page is pictured with live values for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTreeWidget>
#include <QDir>
#include <QHelpEvent>
#include <QToolTip>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/form1.h"
#include "controls/colors.h"
#include "controls/scripted_dialogs.h"
#include "link/sleeper.h"
#include "params/binding_table.h"
#include "sim/tcp_server.h"
#include "controls/window_layout.h"
#include "params/setting_index.h"
#include "params/setting_tooltip.h"
#include "remote/remote_names.h"
#include "tests/firmware/hex_files.h"
#include "ui/main_window.h"
#include "ui/setting_search_box.h"

namespace vkc {
namespace {

// Drives a real Form1 over TCP against a simulated controller and checks what MainWindow then
// shows, saving pictures along the way. The tests step the link themselves: they call
// CommunicationManagement in bounded loops until a flag or text changes, then let Qt process its
// events before they look at widgets. The form's controls are the shared state, since tests write
// and read them directly while the window is built on the same collection. The simulator has to be
// listening before a form is created, because the form is given its port.
struct LiveWindow : ::testing::Test {
  LiveWindow() {
    sim.start(0);
    // Port 0 leaves the choice of a free port to the system, so the number is known only after the
    // start and is asked for here. The form is created in the constructor body, when the dialogs,
    // sleeper and settings members already exist.
    form = std::make_unique<Form1>(dialogs, sleeper, settings, sim.port());
  }
  ~LiveWindow() override {
    // Teardown runs from the user to the used: the window is built on the form's controls and goes
    // first, then the form, and the server stops once no form is left to talk to it.
    window.reset();
    form.reset();
    sim.stop();
  }

  Control& control(const char* name) { return form->controls()[QLatin1String(name)]; }

  // Runs cycles until the window reports a full connection (bounded).
  bool connect() {
    // The list is laid out like a command line, with the program name first and the loopback
    // address after its switch. The port comes from the constructor instead.
    form->Form1_Load({QStringLiteral("vkc-service"), QStringLiteral("/IP"), QStringLiteral("127.0.0.1")});
    // At most 200 cycles, so a controller that never answers gives false instead of a hang. The
    // flag is read again after the loop, so success in the very last cycle still counts.
    for (int cycle = 0; cycle < 200 && !form->link().gbServiceComOK; ++cycle) form->CommunicationManagement();
    return form->link().gbServiceComOK;
  }

  sim::TcpServer sim;
  QTemporaryDir dir;
  // Kept in the temporary folder so that a run neither reads nor changes the settings of the user.
  // It must stay below dir, whose path its initializer uses.
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  ScriptedDialogs dialogs;
  ThreadSleeper sleeper;
  // Declared after the objects passed to its constructor, so that it would also be destroyed
  // before them.
  std::unique_ptr<Form1> form;
  std::unique_ptr<MainWindow> window;
};

TEST_F(LiveWindow, EveryPageShowsTheConnectedControllerAfterLogin) {
  ASSERT_TRUE(connect()) << control("label_status").text().toStdString();
  for (int cycle = 0; cycle < 3; ++cycle) form->CommunicationManagement();
  EXPECT_EQ(control("label_status").text(), QStringLiteral("Connected"));
  EXPECT_EQ(control("panel_connect").backColor(), colors::kLime);
  // Only the unit is checked here, because the measured value is not fixed.
  EXPECT_TRUE(control("label_Bar_ObjectTemp1").text().endsWith(QStringLiteral(" °C")));
  bool numeric = false;
  control("label_PAR_OBJ1_TEMPERATURE").text().toDouble(&numeric);
  EXPECT_TRUE(numeric) << control("label_PAR_OBJ1_TEMPERATURE").text().toStdString();

  control("textBox_login").setText(QStringLiteral("plumo"));
  control("button_login").click();
  // Built only after the login click, so the tabs reflect the logged-in state; the last check of
  // this test expects Debug as the final tab.
  window = std::make_unique<MainWindow>(form->controls(), builtInRowCaption);
  window->show();

  const QString folder = QStringLiteral(VKC_LIVE_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  auto* main = qobject_cast<QTabWidget*>(window->widget(QStringLiteral("tabControl1")));
  auto* expert = qobject_cast<QTabWidget*>(window->widget(QStringLiteral("tabControl_Expert")));
  ASSERT_TRUE(main && expert);
  // Events run first so that the page just selected is laid out before it is grabbed. A failed
  // save is reported with its name but does not stop the remaining pictures.
  auto save = [&](const QString& name) {
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
  };
  for (int i = 0; i < main->count(); ++i) {
    main->setCurrentIndex(i);
    const QString page = main->currentWidget()->objectName();
    if (page != QLatin1String("tabPage_Advanced")) {
      // The index is padded to two digits so that the files sort in tab order: page 3 gives a name
      // starting with 03_.
      save(QStringLiteral("%1_%2").arg(i, 2, 10, QLatin1Char('0')).arg(page));
      continue;
    }
    // The advanced page gets no picture of its own; each of its inner tabs does. Outer index 4 and
    // inner index 2 give a name starting with 04_2_.
    for (int j = 0; j < expert->count(); ++j) {
      expert->setCurrentIndex(j);
      save(QStringLiteral("%1_%2_%3").arg(i, 2, 10, QLatin1Char('0')).arg(j).arg(expert->currentWidget()->objectName()));
    }
  }
  EXPECT_EQ(main->tabText(main->count() - 1), QStringLiteral("Debug"));
}

// The connection lost and found again, as the window shows it: bound values and the bottom
// strip greyed while the controller is gone, normal after the next full read, and the event
// list telling the outage.
TEST_F(LiveWindow, ValuesAreGreyedWhileTheControllerIsGoneAndTheEventListTellsTheOutage) {
  ASSERT_TRUE(connect()) << control("label_status").text().toStdString();
  window = std::make_unique<MainWindow>(form->controls(), builtInRowCaption);
  window->show();
  auto* value = qobject_cast<QLabel*>(window->widget(QStringLiteral("label_PAR_OBJ1_TEMPERATURE")));
  auto* quick = qobject_cast<QLabel*>(window->widget(QStringLiteral("label_Bar_ObjectTemp1")));
  auto* events = qobject_cast<QTreeWidget*>(window->widget(QStringLiteral("listBox_Events")));
  auto* main = qobject_cast<QTabWidget*>(window->widget(QStringLiteral("tabControl1")));
  ASSERT_TRUE(value && quick && events && main);
  // Taken from the application, not from the label, so the reference colours stay the same when
  // the window recolours the label.
  const QPalette defaults = QApplication::palette(value);
  const QColor live = defaults.color(QPalette::Active, QPalette::WindowText);
  const QColor greyed = defaults.color(QPalette::Disabled, QPalette::WindowText);
  // If the style used one colour for both states, the later comparisons would pass without showing
  // anything.
  ASSERT_NE(live, greyed);
  // The Active group is examined throughout: greying is expected to put the disabled colour there,
  // while the reference for it comes from the Disabled group.
  EXPECT_EQ(value->palette().color(QPalette::Active, QPalette::WindowText), live);

  control("textBox_PAR_TEMP2_REGUL_NOM").setText(QStringLiteral("500"));
  control("button_WriteConfig").click();
  // The summary is expected after a single cycle following the click: 500 exceeds the limit of
  // 400, so the text names one limited value and both numbers.
  form->CommunicationManagement();
  EXPECT_EQ(control("label_status").text(),
            QStringLiteral("Write Config: 1 limited (CH2 Target Object Temp 500 \u2192 400)"));
  const QString folder = QStringLiteral(VKC_LIVE_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  main->setCurrentWidget(window->widget(QStringLiteral("tabPage_Temp_PID")));
  QApplication::processEvents();
  EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/write_summary.png")));

  // Remembered before the stop, because the form keeps using the port it was created with and the
  // simulator has to come back on the same one.
  const std::uint16_t port = sim.port();
  sim.stop();
  // The loss shows up only while cycles run, so they continue until the flag drops, at most 50
  // times.
  for (int cycle = 0; cycle < 50 && form->link().gbServiceComOK; ++cycle) form->CommunicationManagement();
  ASSERT_FALSE(form->link().gbServiceComOK);
  QApplication::processEvents();
  EXPECT_EQ(value->palette().color(QPalette::Active, QPalette::WindowText), greyed);
  EXPECT_EQ(quick->palette().color(QPalette::Active, QPalette::WindowText), greyed);
  // Only the beginning is compared, as a time follows.
  EXPECT_TRUE(control("label_status").text().startsWith(QStringLiteral("Controller gone since ")));

  main->setCurrentIndex(0);
  QApplication::processEvents();
  EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/stale_values.png")));

  sim.start(port);
  for (int cycle = 0; cycle < 200 && !form->link().gbServiceComOK; ++cycle) form->CommunicationManagement();
  ASSERT_TRUE(form->link().gbServiceComOK) << control("label_status").text().toStdString();
  QApplication::processEvents();
  EXPECT_EQ(value->palette().color(QPalette::Active, QPalette::WindowText), live);
  EXPECT_EQ(quick->palette().color(QPalette::Active, QPalette::WindowText), live);
  ASSERT_GE(events->topLevelItemCount(), 3);
  // New entries are added at the bottom, so the last row is the latest; column 1 holds its text.
  const QTreeWidgetItem* newest = events->topLevelItem(events->topLevelItemCount() - 1);
  EXPECT_TRUE(newest->text(1).startsWith(QStringLiteral("Link regained at "))) << newest->text(1).toStdString();
  main->setCurrentWidget(window->widget(QStringLiteral("tabPage_Events")));
  QApplication::processEvents();
  EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/event_list.png")));
}

// Connected: the tooltips carry the limits the controller reported, and a search opens the row;
// pictures of both for review.
TEST_F(LiveWindow, TooltipsNameTheControllersLimitsAndASearchOpensTheRow) {
  // Built before connecting, so that the first tooltip is asked for while no limits have been
  // read.
  window = std::make_unique<MainWindow>(form->controls(), builtInRowCaption);
  const SettingIndex index(BindingTable::builtIn(),
                           {groupCaptions(windowLayout()), RemoteNameTables::builtIn().namesByControl()});
  ParLimitsStore& limits = form->params().limits();
  // The limits are looked up by parameter id and instance at each call. That is why the same input
  // gives a different text once the controller is connected.
  window->enableSettingHelp(index, [&](const BindingRow& row) {
    return settingTooltip(row, index.names(), limits.PAR_LimitStoreGetLimit(row.parId, row.inst), NumberText());
  });
  window->show();
  QWidget* input = window->widget(QStringLiteral("textBox_PAR_TEMP1_REGUL_NOM"));
  auto tooltipOf = [](QWidget* widget) {
    // Sending the event directly replaces hovering. sendEvent returns after the event is handled,
    // so the tooltip property can be read straight away.
    QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), widget->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(widget, &event);
    return widget->toolTip();
  };
  EXPECT_TRUE(tooltipOf(input).contains(QStringLiteral("not read from the controller yet")));

  ASSERT_TRUE(connect()) << control("label_status").text().toStdString();
  const QString tooltip = tooltipOf(input);
  EXPECT_TRUE(tooltip.contains(QStringLiteral("Limits: -200 to 400 (from the controller)"))) << tooltip.toStdString();
  EXPECT_TRUE(tooltip.contains(QStringLiteral("Remote name: Temperature Control.CH1 Nominal Temperature.Target Object Temp")));

  const QString folder = QStringLiteral(VKC_LIVE_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  window->searchBox()->setText(QStringLiteral("gpio8 function"));
  window->searchBox()->search(window->searchBox()->text());
  // Takes the first hit, which has to switch the inner GPIO tabs to the page holding the row.
  window->searchBox()->choose(0);
  QApplication::processEvents();
  auto* gpio = qobject_cast<QTabWidget*>(window->widget(QStringLiteral("tabControl_GPIO")));
  EXPECT_EQ(gpio->currentWidget()->objectName(), QStringLiteral("tabPage_GPIOGeneral"));
  EXPECT_TRUE(window->settingMark()->isVisible());
  EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/search_hit_gpio8.png")));

  ASSERT_TRUE(window->showSetting(QStringLiteral("label_PAR_TEMP1_REGUL_NOM")));
  QApplication::processEvents();
  // Placed just below the input by using its height as the y offset, with the text requested again
  // so that it is current.
  QToolTip::showText(input->mapToGlobal(QPoint(4, input->height())), tooltipOf(input), input);
  QApplication::processEvents();
  // Qt shows tooltips in a private top-level widget, which can be found only by its class name.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->inherits("QTipLabel") && top->isVisible()) EXPECT_TRUE(top->grab().save(folder + QStringLiteral("/tooltip_target_temp.png")));
  EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/search_hit_target_temp.png")));
}

// A real update of the simulated controller (its clock fast, so the clear and the reboot take
// moments): the firmware group keeps the outcome and then names the installed version.
TEST(LiveFirmware, TheGroupKeepsTheOutcomeAndNamesTheInstalledVersion) {
  sim::TcpServer sim(sim::ControllerOptions{1, false, 50.0});
  ASSERT_TRUE(sim.start(0));
  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  ScriptedDialogs dialogs;
  ThreadSleeper sleeper;
  auto form = std::make_unique<Form1>(dialogs, sleeper, settings, sim.port());
  MainWindow window(form->controls(), {});
  window.show();
  Control& status = form->controls()[QStringLiteral("label_BootloaderStatus")];
  // Limited by 60 seconds instead of a cycle count, since the update takes time rather than a set
  // number of cycles. The condition is evaluated once more at the end and decides the result.
  auto cycleUntil = [&](const std::function<bool()>& done) {
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!done() && !deadline.hasExpired()) form->CommunicationManagement();
    return done();
  };
  form->Form1_Load({QStringLiteral("vkc-service"), QStringLiteral("/IP"), QStringLiteral("127.0.0.1")});
  ASSERT_TRUE(cycleUntil([&] { return form->link().gbServiceComOK; }));

  form->controls()[QStringLiteral("textBox_BootloaderPath")].setText(
      test::makeHexFile(dir.filePath(QStringLiteral("app.hex")), 4000));
  form->controls()[QStringLiteral("button_UpdateDevice")].setEnabled(true);
  form->controls()[QStringLiteral("button_UpdateDevice")].click();
  // The flag proves that the click started an update; its clearing in the next loop marks the end.
  ASSERT_TRUE(form->flags().gbButton_Bootloader);
  ASSERT_TRUE(cycleUntil([&] { return !form->flags().gbButton_Bootloader; }));
  // Checked before more cycles run, because a later one replaces this text with the "Updated to"
  // form that names the version.
  EXPECT_TRUE(status.text().startsWith(QLatin1String("Updated at "))) << status.text().toStdString();
  ASSERT_TRUE(cycleUntil([&] { return status.text().startsWith(QLatin1String("Updated to ")); }))
      << status.text().toStdString();
  EXPECT_TRUE(status.text().startsWith(QLatin1String("Updated to 5.13 at "))) << status.text().toStdString();
  auto* tabs = qobject_cast<QTabWidget*>(window.widget(QStringLiteral("tabControl1")));
  tabs->setCurrentWidget(window.widget(QStringLiteral("tabPage_Maintenance")));
  QApplication::processEvents();
  const QString folder = QStringLiteral(VKC_LIVE_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/firmware_outcome.png")));
  // The form is closed and released while the simulator still runs, and only then is the server
  // stopped.
  form->Form1_FormClosing();
  form.reset();
  sim.stop();
}

}  // namespace
}  // namespace vkc
