#pragma once
// The real Form1 with every feature attached, for the firmware update in the window: settings
// prepared before the window is built, dialogs that can answer the file dialog, and the
// in-process simulated controller behind a link whose clock runs while the tool waits.

#include <QSettings>
#include <QTemporaryDir>

#include <deque>

#include "app/form1.h"
#include "controls/scripted_dialogs.h"
#include "firmware/firmware_feature.h"
#include "sim/controller.h"
#include "tests/firmware/hex_files.h"
#include "tests/firmware/timed_sim_link.h"
#include "tests/support/scripted_link.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vkc::test {

inline const QString kHelpUrl = QStringLiteral("https://example.invalid/firmware-help");

// Scripted dialogs whose file dialogs answer from a queue (empty: cancelled).
class FileDialogs : public ScriptedDialogs {
 public:
  std::optional<QString> chooseFile(const FileDialogRequest& request) override {
    fileRequests.push_back(request);
    if (files.empty()) return std::nullopt;
    const QString chosen = files.front();
    files.pop_front();
    return chosen;
  }
  std::vector<FileDialogRequest> fileRequests;
  std::deque<QString> files;
};

struct PreparedSettings {
  explicit PreparedSettings(const QString& developmentDirectory) {
    if (!developmentDirectory.isEmpty()) {
      settings.setValue(QLatin1String(FirmwareFeature::kDevelopmentDirectoryKey), developmentDirectory);
    }
    settings.setValue(QLatin1String(FirmwareFeature::kHelpUrlKey), kHelpUrl);
  }
  QTemporaryDir settingsDir;
  QSettings settings{settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
};

struct FirmwareWindow : PreparedSettings {
  explicit FirmwareWindow(const QString& developmentDirectory = {}) : PreparedSettings(developmentDirectory) {
    // The link stands already: the cycle's connection step has nothing to do.
    form.cycleSlots().replace(CycleSlot::ETH_ComManagement, {});
    form.cycleSlots().replace(CycleSlot::FTDI_ComManagement, {});
    form.requests().setEthernetLink(&simLink);
  }

  // The full service connection (or the update-only one) over the simulated "Ethernet" link.
  void connect(bool updateOnly = false) {
    LinkState& link = form.link();
    link.ConETH = true;
    link.FTDI_Connected = true;
    link.gbServiceComOK = !updateOnly;
    link.gbBootloaderComOK = true;
    link.ServiceSWAddress = sim.address();
    form.requests().CommSetTimeout(STimeout_Normal);
    if (!updateOnly) form.connection().initialise_service();
    // As the cycle does after its connection step.
    form.requestGate().update();
  }

  // Cycles until the update request is served; the number of cycles.
  int runUpdate(int maxCycles = 100000) {
    int cycles = 0;
    while (form.flags().gbButton_Bootloader && cycles++ < maxCycles) form.CommunicationManagement();
    return cycles;
  }

  Control& control(const char* name) { return form.controls()[QLatin1String(name)]; }
  sim::Bootloader& bootloader() { return sim.device().bootloader(); }
  QString remote(const QStringList& fields) {
    return form.remoteCommands().run(QStringList{QStringLiteral("Bootloader")} + fields).value_or(QString());
  }

  QTemporaryDir dir;
  FileDialogs dialogs;
  vkc::testing::CountingSleeper sleeper;
  Form1 form{dialogs, sleeper, settings};
  sim::Controller sim{sim::ControllerOptions{1, true}};
  TimedSimLink simLink{sim, form.link()};
};

}  // namespace vkc::test
