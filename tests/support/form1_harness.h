#pragma once
// The real Form1, with every feature attached to the shipped window, talking to the
// in-process simulated controller: scripted dialogs, a counting sleeper and settings in a
// temporary folder. `connect()` makes the full service connection stand as the connection
// manager would leave it (the after-connect steps run), so a test starts where a user starts
// after "Connected". Single cycle slots can be stood in for through `form.cycleSlots()`.

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <vector>

#include "app/form1.h"
#include "controls/scripted_dialogs.h"
#include "sim/controller.h"
#include "tests/support/scripted_link.h"
#include "tests/support/sim_frame_link.h"

namespace vkc::test {

// Answers every file dialog with `path` (nothing: cancelled) and keeps the requests.
struct FileAnsweringDialogs : ScriptedDialogs {
  std::optional<QString> chooseFile(const FileDialogRequest& request) override {
    fileRequests.push_back(request);
    return path;
  }
  std::optional<QString> path;
  std::vector<FileDialogRequest> fileRequests;
};

template <typename DialogsType>
struct BasicForm1Harness {
  BasicForm1Harness() {
    // The link stands already: the cycle's connection step has nothing to do.
    form.cycleSlots().replace(CycleSlot::ETH_ComManagement, {});
    form.cycleSlots().replace(CycleSlot::FTDI_ComManagement, {});
    form.requests().setEthernetLink(&simLink);
    // No time passes for a remote line here, however slowly a checked build runs it: a line's
    // time budget has tests of its own, on the simulated controller's clock.
    form.remoteCommands().setClock([] { return std::chrono::milliseconds(0); });
  }

  // The full service connection over the simulated "Ethernet" link, as after "Connected".
  void connect() {
    LinkState& link = form.link();
    link.ConETH = true;
    link.FTDI_Connected = true;
    link.gbServiceComOK = true;
    link.gbBootloaderComOK = true;
    link.ServiceSWAddress = sim.address();
    form.requests().CommSetTimeout(STimeout_Normal);
    form.connection().initialise_service();
  }

  Control& control(const char* name) { return form.controls()[QLatin1String(name)]; }

  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  DialogsType dialogs;
  vkc::testing::CountingSleeper sleeper;
  Form1 form{dialogs, sleeper, settings};
  sim::Controller sim{sim::ControllerOptions{1, true}};
  SimFrameLink simLink{sim};
};

using Form1Harness = BasicForm1Harness<ScriptedDialogs>;

// A second set of registries and a feature context on the harness's window, so a test can
// attach its own copy of a feature (on a simulated clock, say) beside the window's.
struct SideContext {
  template <typename DialogsType>
  explicit SideContext(BasicForm1Harness<DialogsType>& harness)
      : context(FeatureServices{harness.form.controls(), harness.form.requests(), harness.form.link(),
                                harness.form.connection(), harness.simLink, harness.form.flags(), harness.form.params(),
                                harness.dialogs, harness.form.debug(), harness.sleeper, harness.settings, startup,
                                harness.form.activity(), harness.form.attendance(), harness.form.messages()},
                FeatureRegistries{cycle, afterConnect, timers, remote, harness.form.requestGate()}) {}

  CycleSlots cycle;
  AfterConnectSteps afterConnect;
  TimerRegistry timers;
  RemoteCommands remote;
  StartupOptions startup;
  FeatureContext context;
};

}  // namespace vkc::test
