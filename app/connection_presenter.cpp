/*
 * Carries news from the connection manager and the link state to the window's controls, and the
 * user's link choices back to the manager. The constructor looks up its controls, registers as the
 * manager's view and hands over the inputs once; after that, manager calls, control signals and
 * the cycle's SetStateInfo slot drive everything. The status line has two sources, the last text
 * in statusText_ and the outage start kept by outages_, and showStatusText joins them. A change of
 * the connection is found by polling gbServiceComOK in noteConnection, so it shows up at the next
 * status text or the next SetStateInfo turn, whichever comes first.
 */
#include "app/connection_presenter.h"

#include "app/window_title.h"
#include "controls/colors.h"
#include "controls/control.h"
#include "controls/dialogs.h"
#include "controls/message_log.h"
#include "link/connection_manager.h"
#include "link/link_state.h"
#include "link/request_layer.h"

namespace vkc {
namespace {

QColor panelColor(PanelState state) {
  switch (state) {
    case PanelState::Searching: return colors::kRed;
    case PanelState::Connected: return colors::kLime;
    case PanelState::UpdateOnly: return colors::kOrange;
    case PanelState::Unusable: return colors::kBlack;
  }
  // Reached only by a value outside the four cases. The switch has no default label, so a compiler
  // can warn when a new enumerator has no colour.
  return colors::kDefault;
}

// Stores the same string as visible text and as tag. The firmware and branch labels are written
// this way; the labels of showSelection get the text alone.
void showWithTag(Control& label, const QString& text) {
  label.setText(text);
  label.setTag(text);
}

}  // namespace

// ServiceSWName_ copies the window's text here, before refreshTitle first replaces it. The Form1
// control must therefore already carry the design title when this feature is made; read later, the
// name would include an address from an earlier title.
ConnectionPresenter::ConnectionPresenter(FeatureContext& context)
    : connection_(context.connection),
      link_(context.link),
      label_status_(context.control("label_status")),
      panel_connect_(context.control("panel_connect")),
      timer_com_(context.control("timer_com")),
      label_uc_Version_(context.control("label_uc_Version")),
      label_uc_BuildNumber_(context.control("label_uc_BuildNumber")),
      label_ComBranchId_(context.control("label_ComBranchId")),
      label_DeviceAddressForServiceCom_(context.control("label_DeviceAddressForServiceCom")),
      label_ServiceSoftware_Connection_(context.control("label_ServiceSoftware_Connection")),
      label_Ethernet_IP_(context.control("label_Ethernet_IP")),
      textBox_ApplicationArguments_(context.control("textBox_ApplicationArguments")),
      form1_(context.control("Form1")),
      comboBox_ServiceSoftware_Connection_(context.control("comboBox_ServiceSoftware_Connection")),
      textBox_Ethernet_IP_(context.control("textBox_Ethernet_IP")),
      textBox_DeviceAddressForServiceCom_(context.control("textBox_DeviceAddressForServiceCom")),
      textBox_InitialComSpeed_(context.control("textBox_InitialComSpeed")),
      textBox_HiComSpeed_(context.control("textBox_HiComSpeed")),
      checkBox_Enable_SetAddress_(context.control("checkBox_Enable_SetAddress")),
      checkBox_DisableSericeCom_(context.control("checkBox_DisableSericeCom")),
      messages_(context.messages),
      ServiceSWName_(form1_.text()) {
  // The initialiser list has bound every label by now, so the manager may call the view from here
  // on. The destructor takes the pointer back.
  connection_.setView(this);
  // After the connection steps of every cycle: a link lost inside any request is seen here.
  // What the status line shows then (a lost request's message, a reset's) stays after the time.
  context.cycle.add(CycleSlot::SetStateInfo, [this] {
    // Goes on only in the cycle that first sees the change. On a loss, the label's present text is
    // saved before showStatusText writes over it, because other code may have set it without going
    // through showStatus.
    if (!noteConnection()) return;
    statusText_ = label_status_.text();
    showStatusText();
  });
  // A feature's own message while the controller is gone (a request it dropped) keeps the
  // time in front of it too.
  QObject::connect(&label_status_, &Control::changed, [this] {
    // The prefix test also ends the recursion: showStatusText writes to this same label, and the
    // change signal of that write finds the prefix already there. A plain "Request lost" passes
    // the test once, is kept in statusText_ and comes back behind the time.
    if (!outages_.goneSince() || label_status_.text().startsWith(goneSincePrefix())) return;
    statusText_ = label_status_.text();
    showStatusText();
  });

  // A change in one of these inputs sends the whole set again, so the manager never has to merge a
  // single field into older settings.
  for (Control* input : {&comboBox_ServiceSoftware_Connection_, &textBox_Ethernet_IP_,
                         &textBox_DeviceAddressForServiceCom_, &textBox_InitialComSpeed_, &textBox_HiComSpeed_,
                         &checkBox_Enable_SetAddress_}) {
    QObject::connect(input, &Control::changed, [this] { connection_.setSettings(readSettings()); });
  }
  // The signals report later changes only, so what the controls hold now is handed over once here,
  // and for the check box below.
  connection_.setSettings(readSettings());
  QObject::connect(&checkBox_DisableSericeCom_, &Control::changed,
                   [this] { link_.serviceComDisabled = checkBox_DisableSericeCom_.checked(); });
  link_.serviceComDisabled = checkBox_DisableSericeCom_.checked();

  QObject::connect(&context.control("button_SetDeviceAddressForServiceCom"), &Control::clicked,
                   [this] { connection_.ChangeServiceCommunication(); });

  Dialogs& dialogs = context.dialogs;
  // Capturing the local reference by reference binds to the Dialogs object itself, not to this
  // constructor's frame, so the handler stays usable for as long as that object lives.
  context.requests.setShowError([&dialogs](const QString& text) {
    dialogs.showMessage({text, QStringLiteral("VKC Service Software"), MessageButtons::OK, MessageIcon::Error, {}});
  });

  // The bars show live temperatures in colour; a broken link leaves them in the default colour,
  // also while a reset is pending. The controls outlive the request layer, this does not.
  Control* bars[] = {&context.control("label_Bar_ObjectTemp1"), &context.control("label_Bar_ObjectTemp2")};
  // The pointers are copied out of the local array; a reference to the array would dangle once the
  // constructor returns.
  context.requests.addCommErrorObserver([bar1 = bars[0], bar2 = bars[1]](const CommErrorEvent&) {
    bar1->setBackColor(colors::kDefault);
    bar2->setBackColor(colors::kDefault);
  });
}

// Without this the manager would keep a pointer to a destroyed view and call into it on its next
// status text.
ConnectionPresenter::~ConnectionPresenter() { connection_.setView(nullptr); }

// Takes the entries as typed: address and speeds stay strings and nothing is checked here, so an
// unusable entry reaches the manager unchanged.
ConnectionSettings ConnectionPresenter::readSettings() const {
  ConnectionSettings settings;
  settings.link = comboBox_ServiceSoftware_Connection_.selectedItem();
  settings.host = textBox_Ethernet_IP_.text();
  settings.addressText = textBox_DeviceAddressForServiceCom_.text();
  settings.initialSpeed = textBox_InitialComSpeed_.text();
  settings.highSpeed = textBox_HiComSpeed_.text();
  settings.setAddressMode = checkBox_Enable_SetAddress_.checked();
  return settings;
}

void ConnectionPresenter::showStatus(const QString& text) {
  statusText_ = text;
  // Must come before the text is put together, so that a loss noticed only now already puts its
  // time in front. It also uses up the change: the next SetStateInfo turn finds nothing new and
  // leaves this text alone.
  noteConnection();
  showStatusText();
}

// The event text is present only when the observed state has changed, so each loss or return is
// recorded once, whichever caller sees it first.
bool ConnectionPresenter::noteConnection() {
  const std::optional<QString> event = outages_.observe(link_.gbServiceComOK);
  if (event) messages_.recordEvent(*event);
  return event.has_value();
}

void ConnectionPresenter::showStatusText() {
  const std::optional<QDateTime>& gone = outages_.goneSince();
  if (!gone) {
    label_status_.setText(statusText_);
    return;
  }
  const QString since = goneSincePrefix();
  // With an empty status text the time stands alone, without a dash that leads nowhere.
  label_status_.setText(statusText_.isEmpty() ? since : since + QStringLiteral(" \u2014 ") + statusText_);
}

// Built from the start of the outage and not from the current time, so the string stays the same
// while the controller is gone and the label's change handler can recognise it.
QString ConnectionPresenter::goneSincePrefix() const {
  const std::optional<QDateTime>& gone = outages_.goneSince();
  return gone ? QStringLiteral("Controller gone since %1").arg(gone->toString(QStringLiteral("HH:mm:ss"))) : QString();
}

void ConnectionPresenter::showPanel(PanelState state) { panel_connect_.setBackColor(panelColor(state)); }

void ConnectionPresenter::setCycleInterval(int ms) { timer_com_.setValue(ms); }

// Switching the timer off from inside a cycle does not last: CommunicationManagement switches it
// on again at its end while gbAutoRestartTimer_ is set.
void ConnectionPresenter::setCycleEnabled(bool enabled) { timer_com_.setEnabled(enabled); }

void ConnectionPresenter::showFirmware(const QString& version, const QString& build) {
  showWithTag(label_uc_Version_, version);
  showWithTag(label_uc_BuildNumber_, build);
}

void ConnectionPresenter::showBranchId(const QString& branch) { showWithTag(label_ComBranchId_, branch); }

// Fills the labels that refreshTitle reads back, so a title for a new link needs this call first.
void ConnectionPresenter::showSelection(const LinkSelection& selection) {
  label_DeviceAddressForServiceCom_.setText(selection.address);
  label_ServiceSoftware_Connection_.setText(selection.link);
  label_Ethernet_IP_.setText(selection.host);
  textBox_ApplicationArguments_.setText(selection.arguments);
}

// Takes address and host from the labels of the link taken over, not from the text boxes, where
// the user may be halfway through typing another one.
void ConnectionPresenter::refreshTitle() {
  form1_.setText(buildWindowTitle({ServiceSWName_, link_.ConETH, label_Ethernet_IP_.text(), link_.ServiceSWAddress,
                                   label_DeviceAddressForServiceCom_.text()}));
}

}  // namespace vkc
