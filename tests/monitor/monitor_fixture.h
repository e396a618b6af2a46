#pragma once
// A monitoring part on a window of its own: the shipped window's controls, a parameter engine
// that binds the monitor labels, own registries, a clock the test sets and dialogs that
// answer file dialogs. The request layer, the connection manager and the link the context also
// names are lent by a Form1 harness; the monitor never uses them.

#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>
#include <vector>

#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "controls/scripted_dialogs.h"
#include "feature/feature_context.h"
#include "monitor/monitor_clock.h"
#include "params/parameter_engine.h"
#include "tests/support/form1_harness.h"
#include "controls/window_layout.h"

namespace vkc::test {

struct ManualClock : MonitorClock {
  QDateTime now() const override { return time; }
  QDateTime time = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 300));
};

struct MonitorFixture {
  Control& control(const char* name) { return controls[QLatin1String(name)]; }

  Form1Harness lender;
  ControlModel controls;
  bool windowMade = (controls.add(ControlKind::Window, QStringLiteral("Form1")), createWindowControls(controls), true);
  LinkState link;
  RequestFlags flags;
  DebugOutput debug{controls};
  FileAnsweringDialogs dialogs;
  bool adsSelfTest1 = false;
  bool adsSelfTest2 = false;
  bool sinkFilterReset = false;
  ParameterEngine engine{controls, lender.form.requests(), debug, dialogs, lender.sleeper,
                         ClosingStepFlags{adsSelfTest1, adsSelfTest2, sinkFilterReset}};
  CycleSlots cycle;
  AfterConnectSteps afterConnect;
  TimerRegistry timers;
  RemoteCommands remoteCommands;
  RequestGate gate{link, flags, controls, debug};
  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  StartupOptions startup;
  CycleActivity activity;
  Attendance attendance;
  FeatureContext context{FeatureServices{controls, lender.form.requests(), link, lender.form.connection(),
                                         lender.simLink, flags, engine, dialogs, debug, lender.sleeper, settings,
                                         startup, activity, attendance, lender.form.messages()},
                         FeatureRegistries{cycle, afterConnect, timers, remoteCommands, gate}};
  ManualClock clock;
};

}  // namespace vkc::test
