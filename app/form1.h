#pragma once
// The main window's logic: owns the control model, the connection state, the request flags,
// the request layer, the links, the parameter engine, the communication cycle and the
// registries, and builds every feature of the feature list on them. It owns the parts and
// fixes the start-up order; it implements no feature.

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

#include "app/communication_cycle.h"
#include "app/console_echo.h"
#include "app/startup_options.h"
#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "controls/message_log.h"
#include "controls/unattended_dialogs.h"
#include "feature/feature_context.h"
#include "link/connection_manager.h"
#include "link/ethernet_link.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "link/serial_port_ftdi.h"
#include "link/usb_link.h"
#include "params/parameter_engine.h"

class QSettings;

namespace vkc {

class Dialogs;
class Sleeper;

class Form1 : public QObject {
  Q_OBJECT

 public:
  // `settings` holds what the tool keeps between runs (the access code). The controller's TCP
  // port is fixed on real devices; tests point the window at a simulated controller elsewhere.
  // Throws MissingControls when a feature needs a control the window does not have.
  Form1(Dialogs& dialogs, Sleeper& sleeper, QSettings& settings,
        std::uint16_t controllerPort = EthernetLink::kControllerPort);
  ~Form1() override;

  ControlModel& controls() { return controls_; }
  LinkState& link() { return link_; }
  RequestFlags& flags() { return flags_; }
  RequestGate& requestGate() { return requestGate_; }
  RequestLayer& requests() { return requests_; }
  ConnectionManager& connection() { return connection_; }
  ParameterEngine& params() { return params_; }
  DebugOutput& debug() { return debug_; }
  // The box and status texts with their times, for those who see no window.
  MessageLog& messages() { return messages_; }
  // Standard error gets those texts and the debug output without a window (/Headless), or
  // unattended from a terminal (/Unattended). Tests put their own writer here before loading.
  ConsoleEcho& echo() { return echo_; }
  const StartupOptions& startupOptions() const { return startupOptions_; }
  // The boxes the features show: the window's own, or none while nobody is there to answer.
  Dialogs& dialogs() { return unattendedDialogs_; }
  CycleActivity& activity() { return activity_; }
  Attendance& attendance() { return attendance_; }
  // Tests stand in for single parts of the cycle here.
  CycleSlots& cycleSlots() { return cycleSlots_; }
  RemoteCommands& remoteCommands() { return remoteCommands_; }

  // The window's load step: command line, link selection, timers and the initial pages.
  void Form1_Load(const QStringList& arguments);
  void Form1_FormClosing();

  void CommunicationManagement() { cycle_.CommunicationManagement(); }

  std::uint32_t gucTimerRes() const { return gucTimerRes_; }

 private:
  void attachFeatures();
  // A button that no feature handles belongs to a feature this build does not have.
  void disableUnhandledButtons();

  ControlModel controls_;
  LinkState link_;
  RequestFlags flags_;
  DebugOutput debug_;
  MessageLog messages_;
  ConsoleEcho echo_;
  Attendance attendance_;
  UnattendedDialogs unattendedDialogs_;
  CycleActivity activity_;
  RequestLayer requests_;
  SerialPortFtdi ftdiDriver_;
  UsbLink usbLink_;
  EthernetLink ethernetLink_;
  ConnectionManager connection_;
  ParameterEngine params_;
  CycleSlots cycleSlots_;
  AfterConnectSteps afterConnect_;
  TimerRegistry timers_;
  RemoteCommands remoteCommands_;
  RequestGate requestGate_;
  StartupOptions startupOptions_;
  FeatureContext context_;
  CommunicationCycle cycle_;
  std::vector<std::unique_ptr<Feature>> features_;
  SystemTimerResolution systemTimer_;
  std::uint32_t gucTimerRes_ = 0;
};

}  // namespace vkc
