#pragma once
// The connection in the window: shows what the connection manager reports (status line,
// panel colour, the communication timer's interval, firmware, branch, the link taken over and
// the window title), hands it the user's link choices whenever they change, keeps the link
// state's "Disable Service Communication" following its check box, and binds "Set and
// Reconnect". A lost full connection goes into the event list, and so does its return with the
// outage's length; while the controller is gone the status line starts with since when. A broken link also takes the colour off the object-temperature bars, and the
// request layer's one message for the user becomes an error box.

#include <QString>

#include "app/link_outages.h"
#include "feature/feature_context.h"
#include "link/connection_view.h"

namespace vkc {

class ConnectionPresenter : public Feature, public ConnectionView {
 public:
  explicit ConnectionPresenter(FeatureContext& context);
  ~ConnectionPresenter() override;
  ConnectionPresenter(const ConnectionPresenter&) = delete;
  ConnectionPresenter& operator=(const ConnectionPresenter&) = delete;

  void showStatus(const QString& text) override;
  void showPanel(PanelState state) override;
  void setCycleInterval(int ms) override;
  void setCycleEnabled(bool enabled) override;
  void showFirmware(const QString& version, const QString& build) override;
  void showBranchId(const QString& branch) override;
  void showSelection(const LinkSelection& selection) override;
  void refreshTitle() override;

 private:
  ConnectionSettings readSettings() const;
  // Follows the full connection: true when it was lost or came back just now.
  bool noteConnection();
  void showStatusText();
  // "Controller gone since 13:52:10" while it is gone, else empty.
  QString goneSincePrefix() const;

  ConnectionManager& connection_;
  LinkState& link_;
  Control& label_status_;
  Control& panel_connect_;
  Control& timer_com_;
  Control& label_uc_Version_;
  Control& label_uc_BuildNumber_;
  Control& label_ComBranchId_;
  Control& label_DeviceAddressForServiceCom_;
  Control& label_ServiceSoftware_Connection_;
  Control& label_Ethernet_IP_;
  Control& textBox_ApplicationArguments_;
  Control& form1_;
  Control& comboBox_ServiceSoftware_Connection_;
  Control& textBox_Ethernet_IP_;
  Control& textBox_DeviceAddressForServiceCom_;
  Control& textBox_InitialComSpeed_;
  Control& textBox_HiComSpeed_;
  Control& checkBox_Enable_SetAddress_;
  Control& checkBox_DisableSericeCom_;
  MessageLog& messages_;
  LinkOutages outages_;
  QString statusText_;  // the connection manager's last text, as it gave it
  // The design title, which every window title starts with.
  QString ServiceSWName_;
};

}  // namespace vkc
