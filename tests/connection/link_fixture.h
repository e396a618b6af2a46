#pragma once
// The controls, state and parts the links and the connection manager work with, wired as the
// window wires them; and a scripted controller that answers identification, version and
// branch queries.

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "controls/scripted_dialogs.h"
#include "link/connection_manager.h"
#include "link/ethernet_link.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "link/usb_link.h"
#include "tests/connection/fake_ftdi.h"
#include "tests/support/scripted_link.h"

namespace vkc::testing {

// Creates the controls the link code uses, with their design values.
void addLinkControls(ControlModel& controls);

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
  QString status() const { return controls[QStringLiteral("label_status")].text(); }
  QColor panel() const { return controls[QStringLiteral("panel_connect")].backColor(); }
  int interval() const { return controls[QStringLiteral("timer_com")].value(); }
  QString debugText() const { return controls[QStringLiteral("textBox_debug")].text(); }
  void selectLink(const QString& link, const QString& host = {}, const QString& address = {});

  ControlModel controls;
  LinkState state;
  DebugOutput debug{controls};
  ScriptedDialogs dialogs;
  CountingSleeper sleeper;
  ThreadSleeper realSleeper;
  Sleeper& pauses;
  RequestLayer requests;
  FakeFtdi ftdi;
  UsbLink usb;
  EthernetLink ethernet;
  ConnectionManager manager;
  int initialiseRuns = 0;
  int titleChanges = 0;
};

}  // namespace vkc::testing
