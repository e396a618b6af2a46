#pragma once
// The real Form1 with every feature attached and its own connection manager, started as the
// program starts ("/IP 127.0.0.1"), talking to the in-process simulated controller on its
// manual clock. The connection manager opens its TCP connection to a listener that never
// answers; the requests themselves go through a link into the controller that behaves as the
// Ethernet link does (sim_clock_link.h), so faults, time-outs and reboots run in virtual time.
// Files the tool writes go to `out`, files it reads come from `in`.

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <thread>

#include "app/form1.h"
#include "controls/scripted_dialogs.h"
#include "sim/controller.h"
#include "tests/connection/tcp_peer.h"
#include "tests/faults/sim_clock_link.h"

namespace vkc::test {

// Answers each file dialog with the path given for its name (none: cancelled).
struct NamedFileDialogs : ScriptedDialogs {
  std::optional<QString> chooseFile(const FileDialogRequest& request) override {
    const auto found = paths.find(request.dialogName);
    if (found == paths.end()) return std::nullopt;
    return found->second;
  }
  std::map<QString, QString> paths;
};

struct FaultWindow {
  FaultWindow() {
    form.requests().setEthernetLink(&link);
    link.setCommError([this] { form.requests().CommError(); });
    control("checkBox_EnableDebugOutput").setChecked(true);
  }

  // Loads the window as the program starts, with the remote interface on `remotePort` if given.
  void start(std::uint16_t remotePort = 0) {
    QStringList arguments{QStringLiteral("vkc-service"), QStringLiteral("/IP"), QStringLiteral("127.0.0.1")};
    if (remotePort != 0) arguments << QStringLiteral("/SeSoTCP_Interface") << QString::number(remotePort);
    form.Form1_Load(arguments);
  }

  // One communication cycle after the cycle timer's interval has passed on the controller.
  void cycle() {
    sim.advance(std::chrono::milliseconds(std::max(1, control("timer_com").value())));
    form.CommunicationManagement();
    // The connection manager's TCP connection completes in the kernel, not on the manual clock.
    if (form.connection().ethernetState() == ConnectionManager::kEthWaitConnection) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  bool connected() {
    return form.link().gbServiceComOK && control("label_status").text() == QLatin1String("Connected");
  }

  // Cycles until `done` holds, at most `maxCycles`; whether it came to hold.
  template <class Done>
  bool cycleUntil(Done done, int maxCycles) {
    for (int i = 0; i < maxCycles; ++i) {
      if (done()) return true;
      cycle();
    }
    return done();
  }

  Control& control(const char* name) { return form.controls()[QLatin1String(name)]; }
  Control& control(const QString& name) { return form.controls()[name]; }
  QString outPath(const char* name) const { return out.filePath(QLatin1String(name)); }
  QString inPath(const char* name) const { return in.filePath(QLatin1String(name)); }

  sim::Controller sim{sim::ControllerOptions{1, true}};
  SimClockSleeper sleeper{sim};
  testing::RawPeer peer{"127.0.0.1", 128};
  QTemporaryDir settingsDir;
  QSettings settings{settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  QTemporaryDir in;
  QTemporaryDir out;
  NamedFileDialogs dialogs;
  Form1 form{dialogs, sleeper, settings, peer.port};
  SimClockLink link{sim, form.link()};
};

}  // namespace vkc::test
