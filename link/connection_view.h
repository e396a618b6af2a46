#pragma once
// What the connection manager shows and what it takes from the user, without knowing the
// window: the settings come in as one struct, the outcomes go out through a small view. The
// window's presenter maps them to its controls and colours; tests record them.

#include <QString>

namespace vkc {

// The connection panel's meaning; the window shows it as a colour.
enum class PanelState {
  Searching,   // no connection (yet): searching, failed or lost
  Connected,   // full service connection, or a link given to one service function
  UpdateOnly,  // the firmware is too old for service but can be updated
  Unusable,    // a controller that this program cannot serve
};

// The user's link choices, as typed and selected.
struct ConnectionSettings {
  QString link = QStringLiteral("USB");  // the selected link's name; Ethernet exactly when "Ethernet"
  QString host;         // the controller's host name or address on Ethernet
  QString addressText;  // the controller address; empty keeps the current one
  // The USB speeds in baud; when either is not a number both take their defaults.
  QString initialSpeed = QStringLiteral("57600");
  QString highSpeed = QStringLiteral("1000000");
  // The USB link is reserved for the set-address broadcast: no service function runs.
  bool setAddressMode = false;
};

// What selecting the link shows of the settings it took over.
struct LinkSelection {
  QString address;    // the controller address now in use, in decimal
  QString link;       // the selected link's name
  QString host;       // the Ethernet host taken over
  QString arguments;  // the command line that starts the program with these settings
};

// Every call is optional to honour: the default view shows nothing.
class ConnectionView {
 public:
  virtual ~ConnectionView() = default;
  virtual void showStatus(const QString& /*text*/) {}
  virtual void showPanel(PanelState /*state*/) {}
  // The pause before the next communication cycle.
  virtual void setCycleInterval(int /*ms*/) {}
  // Starts or stops the communication cycle's timer.
  virtual void setCycleEnabled(bool /*enabled*/) {}
  // The controller's firmware version (already formatted) and build number.
  virtual void showFirmware(const QString& /*version*/, const QString& /*build*/) {}
  // The branch identifier in decimal, or "NoAnswer".
  virtual void showBranchId(const QString& /*branch*/) {}
  virtual void showSelection(const LinkSelection& /*selection*/) {}
  // The link or address changed: the window title names them.
  virtual void refreshTitle() {}
};

}  // namespace vkc
