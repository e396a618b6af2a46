#pragma once
// The state and parts the links and the connection manager work with, wired as the window
// wires them, with a view that records what the window would show; and a scripted controller
// that answers identification, version and branch queries.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/connection_manager.h"
#include "link/connection_view.h"
#include "link/ethernet_link.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "link/usb_link.h"
#include "tests/connection/fake_ftdi.h"
#include "tests/support/scripted_link.h"

namespace vkc::testing {

// Keeps the latest of everything the connection manager shows.
struct RecordingView : ConnectionView {
  void showStatus(const QString& text) override {
    status = text;
    statusHistory.push_back(text);
  }
  void showPanel(PanelState state) override { panel = state; }
  void setCycleInterval(int ms) override { interval = ms; }
  void setCycleEnabled(bool enabled) override { cycleEnabled = enabled; }
  void showFirmware(const QString& shownVersion, const QString& shownBuild) override {
    version = shownVersion;
    build = shownBuild;
  }
  void showBranchId(const QString& shownBranch) override { branch = shownBranch; }
  void showSelection(const LinkSelection& shown) override { selection = shown; }
  void refreshTitle() override { ++titleRefreshes; }

  QString status;
  std::vector<QString> statusHistory;
  std::optional<PanelState> panel;
  int interval = 0;
  bool cycleEnabled = false;
  QString version;
  QString build;
  QString branch;
  LinkSelection selection;
  int titleRefreshes = 0;
};

// A controller behind a fake device or a test socket: answers "?IF", "?VI", "?BI" to its own
// address; records the speeds asked for with "CS".
struct ScriptedController {
  std::string identification = "4471-VKC SW G01     ";
  std::uint16_t version = 512;
  std::uint16_t build = 34;
  std::uint16_t branch = 7;
  std::uint8_t address = 0;
  bool silent = false;
  std::vector<std::uint32_t> speedChanges;
  std::vector<std::string> payloads;

  // The answer to the bytes of one request frame.
  std::string answer(const std::string& frameBytes);
};

struct LinkFixture {
  // `ethernetPort`: where the Ethernet link connects (a simulator on a free port in tests).
  // `driver`: the driver calls of the USB link (the fake `ftdi` when none); `realPauses`: the
  // request layer really sleeps its 1-ms pauses (needed when a peer answers in real time).
  explicit LinkFixture(std::uint16_t ethernetPort = EthernetLink::kControllerPort, FtdiApi* driver = nullptr,
                       bool realPauses = false);

  // Runs `steps` USB (or Ethernet) steps.
  void usbSteps(int steps);
  void ethSteps(int steps);
  QString status() const { return view.status; }
  std::optional<PanelState> panel() const { return view.panel; }
  int interval() const { return view.interval; }
  // Every debug line so far, each ended by a line break.
  QString debugText() const;
  // Hands `settings` to the manager, as the window does whenever the user changes them.
  void applySettings() { manager.setSettings(settings); }
  // Chooses link, host and address and takes them over, as "Set and Reconnect" does.
  void selectLink(const QString& link, const QString& host = {}, const QString& address = {});

  ConnectionSettings settings;
  RecordingView view;
  QStringList debugLines;
  LinkState state;
  CountingSleeper sleeper;
  ThreadSleeper realSleeper;
  Sleeper& pauses;
  RequestLayer requests;
  FakeFtdi ftdi;
  UsbLink usb;
  EthernetLink ethernet;
  ConnectionManager manager;
  int initialiseRuns = 0;
};

}  // namespace vkc::testing
