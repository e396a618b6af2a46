/*
 * Puts the program together and runs its start and end. The constructor creates the controls, ties
 * the services to each other and attaches the features; Form1_Load then applies the command line,
 * starts the connection and enables timer_com, whose ticks run the communication cycles from there
 * on. Services that need each other are joined by callbacks set once both exist. Form1_FormClosing
 * takes things down, timers first and the USB link last.
 */
#include "app/form1.h"

#include <QFile>

#include "app/feature_list.h"
#include "controls/dialogs.h"
#include "controls/window_layout.h"

namespace vkc {
namespace {

const QString kDesignTitle = QStringLiteral("VKC Service Software ");

}  // namespace

Form1::Form1(Dialogs& dialogs, Sleeper& sleeper, QSettings& settings, std::uint16_t controllerPort)
    : debug_(controls_),
      unattendedDialogs_(dialogs, attendance_, controls_, debug_, messages_),
      requests_(link_, sleeper, [this](const QString& line) { debug_.DebugMsg(line); }),
      ftdiDriver_([this](const QString& note) {
        // The lambda holds only this, so connection_ is reached when a note arrives. The driver
        // must give none while it is being constructed, since connection_ may not be built yet.
        debug_.DebugMsg(note);
        connection_.usbDriverNote(note);
      }),
      usbLink_(ftdiDriver_),
      ethernetLink_(link_, sleeper, controllerPort),
      connection_(link_, requests_, usbLink_, ethernetLink_, sleeper,
                  [this](const QString& line) { debug_.DebugMsg(line); }),
      params_(controls_, requests_, debug_, unattendedDialogs_, sleeper,
              {flags_.gbButton_AdsSelfTest1_Start, flags_.gbButton_AdsSelfTest2_Start,
               flags_.gbButton_SinkFilterReset_Start}),
      requestGate_(link_, flags_, controls_, debug_),
      context_(FeatureServices{controls_, requests_, link_, connection_, usbLink_, flags_, params_,
                               unattendedDialogs_, debug_, sleeper, settings, startupOptions_, activity_, attendance_,
                               messages_},
               FeatureRegistries{cycleSlots_, afterConnect_, timers_, remoteCommands_, requestGate_}),
      cycle_(controls_, link_, flags_, requests_, cycleSlots_, requestGate_, activity_,
             [&sleeper] { return sleeper.now(); }) {
  // The controls must exist before attachFeatures, because features look them up in their
  // constructors and ConnectionPresenter copies this title.
  controls_.add(ControlKind::Window, QStringLiteral("Form1"), kDesignTitle);
  createWindowControls(controls_);
  // echo_ starts disabled, so nothing reaches standard error through these two hooks until
  // Form1_Load has read the switches.
  messages_.addListener([this](const LoggedMessage& message) { echo_.message(message); });
  debug_.setEcho([this](const QString& line) { echo_.debugLine(line); });
  Control& status = controls_[QStringLiteral("label_status")];
  // Connected before the features attach, so it runs ahead of ConnectionPresenter's handler on the
  // same signal: during an outage the bare message is recorded first, then the one with the time
  // in front.
  connect(&status, &Control::changed, this, [this, &status] { messages_.recordStatus(status.text()); });
  requests_.setUsbLink(&usbLink_);
  requests_.setEthernetLink(&ethernetLink_);
  ethernetLink_.setCommError([this] { requests_.CommError(); });
  ethernetLink_.setWhileWaiting([this] { requests_.serveWhileWaiting(); });
  connection_.addInitialiseServiceStep([this] {
    // The buttons of the new connection are usable from its first step on.
    requestGate_.update();
    afterConnect_.runAll();
  });
  // A cycle runs just one of these two slots, chosen by link_.ConETH.
  cycleSlots_.add(CycleSlot::ETH_ComManagement, [this] { connection_.ETH_ComManagement(); });
  cycleSlots_.add(CycleSlot::FTDI_ComManagement, [this] { connection_.FTDI_ComManagement(); });
  attachFeatures();
  // After the connection manager's and the features' own handling of a failed request, so
  // the drop of a pending request is the last word on the status line.
  requests_.addCommErrorObserver([this](const CommErrorEvent&) { requestGate_.update(); });
  timers_.bind(controls_[QStringLiteral("timer_com")], [this] { CommunicationManagement(); });
}

Form1::~Form1() = default;

void Form1::attachFeatures() {
  for (const FeatureEntry& entry : featureList()) {
    features_.push_back(entry.make(context_));
    context_.checkControls(QString::fromLatin1(entry.name));
  }
  // Has to wait for the last feature: a button whose feature is not attached yet has no click
  // handler and would be switched off, and nothing here switches it on again.
  disableUnhandledButtons();
}

void Form1::disableUnhandledButtons() {
  for (const auto& control : controls_.all()) {
    if (control->kind() == ControlKind::Button && !control->hasClickHandlers()) control->setEnabled(false);
  }
}

void Form1::Form1_Load(const QStringList& arguments) {
  // Defaults go in before the scan, which is handed the controls as well, so that a choice from
  // the command line is not overwritten by them.
  controls_[QStringLiteral("comboBox_ServiceSoftware_Connection")].setSelectedIndex(0);
  controls_[QStringLiteral("comboBox_AutoTune_ThermalModelSpeed")].setSelectedIndex(0);

  const CommandLineScan scan = scanCommandLine(arguments, controls_);
  startupOptions_ = scan.options;
  // Without a window nobody can answer a box either.
  attendance_.unattendedSwitch = startupOptions_.Unattended || startupOptions_.Headless;
  // Headless echoes wherever standard error goes. Unattended alone echoes only to a terminal, so
  // with standard error sent to a file it stays quiet.
  echo_.setEnabled(startupOptions_.Headless || (startupOptions_.Unattended && echo_.toTerminal()));
  ftdiDriver_.setAdapterChoice({QFile::encodeName(startupOptions_.AdapterPath).toStdString(),
                                startupOptions_.AdapterSerial.toStdString()});
  link_.SeSoTCP_NoUSBDelay = startupOptions_.SeSoTCP_NoUSBDelay;
  connection_.setQueryDummyBranchId(startupOptions_.QueryDummyBranchId);
  reportStartupWarnings(scan.warnings, debug_);

  if (!arguments.isEmpty()) connection_.setProgramPath(arguments.first());
  // The same call as a click on button_SetDeviceAddressForServiceCom. The adapter choice, the
  // delay switch and the branch query are set above so that they already hold for this first
  // connection.
  connection_.ChangeServiceCommunication();
  gucTimerRes_ = raiseTimerResolution(systemTimer_);
  // Needed once to start the chain; after that each cycle enables the timer again when it ends.
  controls_[QStringLiteral("timer_com")].setEnabled(true);

  controls_[QStringLiteral("tabControl1")].setSelectedIndex(0);

  controls_[QStringLiteral("comboBox_AutoTune_TEC_Instance")].setSelectedIndex(0);
  controls_[QStringLiteral("comboBox_FastChartNrOfPoints")].setSelectedIndex(0);
}

// The timers stop first, so no tick starts a cycle while features shut down. The features are told
// next, in the order they were attached and with the USB link not yet closed here. The timer
// resolution is lowered with the value that raiseTimerResolution returned at load.
void Form1::Form1_FormClosing() {
  timers_.stopAll();
  for (const std::unique_ptr<Feature>& feature : features_) feature->windowClosing();
  lowerTimerResolution(systemTimer_, gucTimerRes_);
  usbLink_.close();
}

}  // namespace vkc
