#pragma once
// The main window's logic: owns the control model, the connection state, the request flags,
// the request layer, the communication cycle and every feature, and connects the controls'
// user actions to their handlers. It owns the parts; it does not implement them.

#include <QObject>
#include <QStringList>
#include <QTimer>

#include "app/access_code.h"
#include "app/communication_cycle.h"
#include "app/request_flags.h"
#include "app/startup_options.h"
#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "link/connection_manager.h"
#include "link/ethernet_link.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "link/serial_port_ftdi.h"
#include "link/set_address_broadcast.h"
#include "link/usb_link.h"
#include "params/parameter_engine.h"
#include "params/service_actions.h"

class QSettings;

namespace vkc {

class Dialogs;
class Sleeper;

class Form1 : public QObject {
  Q_OBJECT

 public:
  // `settings` holds what the tool keeps between runs (the access code). The controller's TCP
  // port is fixed on real devices; tests point the window at a simulated controller elsewhere.
  Form1(Dialogs& dialogs, Sleeper& sleeper, QSettings& settings,
        std::uint16_t controllerPort = EthernetLink::kControllerPort);
  ~Form1() override;

  ControlModel& controls() { return controls_; }
  LinkState& link() { return link_; }
  RequestFlags& flags() { return flags_; }
  RequestLayer& requests() { return requests_; }
  ConnectionManager& connection() { return connection_; }
  CommunicationCycle& cycle() { return cycle_; }
  ParameterEngine& params() { return params_; }
  DebugOutput& debug() { return debug_; }
  Dialogs& dialogs() { return dialogs_; }

  // The window's load step: command line, link selection, timers and the initial pages.
  void Form1_Load(const QStringList& arguments);
  void Form1_FormClosing();

  void CommunicationManagement() { cycle_.CommunicationManagement(); }
  void ChangeSoftwareTitle();
  void button_login_Click();

  const QString& ServiceSWName() const { return serviceSWName_; }
  std::uint32_t gucTimerRes() const { return gucTimerRes_; }

 private:
  void connectHandlers();
  void raiseOnClick(const char* buttonName, bool RequestFlags::*flag);
  void bindCommunicationTimer();
  void ResetTheDevice();

  Dialogs& dialogs_;
  ControlModel controls_;
  LinkState link_;
  RequestFlags flags_;
  DebugOutput debug_;
  RequestLayer requests_;
  SerialPortFtdi ftdiDriver_;
  UsbLink usbLink_;
  EthernetLink ethernetLink_;
  ConnectionManager connection_;
  SetAddressBroadcast setAddress_;
  CommunicationCycle cycle_;
  ParameterEngine params_;
  ServiceActions serviceActions_;
  AccessCode accessCode_;
  QTimer comTimer_;
  QString serviceSWName_;
  StartupOptions startupOptions_;
  SystemTimerResolution systemTimer_;
  std::uint32_t gucTimerRes_ = 0;
};

}  // namespace vkc
