#include "tests/connection/link_fixture.h"

#include "link/frame_codec.h"

namespace vkc::testing {

void addLinkControls(ControlModel& controls) {
  for (const char* name : {"label_status", "label_Ethernet_IP", "label_DeviceAddressForServiceCom",
                           "label_ServiceSoftware_Connection", "label_ComBranchId", "label_uc_Version",
                           "label_uc_BuildNumber", "label_Bar_ObjectTemp1", "label_Bar_ObjectTemp2"}) {
    controls.add(ControlKind::Label, QLatin1String(name));
  }
  controls.add(ControlKind::Panel, QStringLiteral("panel_connect"));
  controls.add(ControlKind::Timer, QStringLiteral("timer_com")).setEnabled(false);
  controls.add(ControlKind::TextBox, QStringLiteral("textBox_Ethernet_IP"));
  controls.add(ControlKind::TextBox, QStringLiteral("textBox_DeviceAddressForServiceCom"));
  controls.add(ControlKind::TextBox, QStringLiteral("textBox_InitialComSpeed"), QStringLiteral("57600"));
  controls.add(ControlKind::TextBox, QStringLiteral("textBox_HiComSpeed"), QStringLiteral("1000000"));
  controls.add(ControlKind::TextBox, QStringLiteral("textBox_ApplicationArguments"));
  controls.add(ControlKind::TextBox, QStringLiteral("textBox_debug"));
  Control& combo = controls.add(ControlKind::ComboBox, QStringLiteral("comboBox_ServiceSoftware_Connection"));
  combo.setItems({QStringLiteral("USB"), QStringLiteral("Ethernet")});
  combo.setSelectedIndex(0);
  for (const char* name : {"checkBox_DisableSericeCom", "checkBox_Enable_SetAddress"}) {
    controls.add(ControlKind::CheckBox, QLatin1String(name));
  }
  controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_EnableDebugOutput")).setChecked(true);
  for (const char* name : {"button_ExportConfig", "button_create_zrparFile"}) {
    controls.add(ControlKind::Button, QLatin1String(name)).setEnabled(false);
  }
}

std::string ScriptedController::answer(const std::string& frameBytes) {
  if (frameBytes.size() < 12) return {};
  SentFrame frame{frameBytes};
  payloads.push_back(frame.payload());
  const std::string payload = frame.payload();
  if (payload.rfind("CS", 0) == 0 && payload.size() == 10) {
    speedChanges.push_back(HexToUl(payload.data() + 2));
    return {};  // a broadcast is never answered
  }
  if (silent || frame.address() != address) return {};
  char digits[8];
  if (payload == "?IF") return replyFrame(address, frame.sequence(), identification);
  if (payload == "?VI") {
    AddUiHex(digits, version);
    AddUiHex(digits + 4, build);
    return replyFrame(address, frame.sequence(), std::string(digits, 8));
  }
  if (payload == "?BI") {
    AddUiHex(digits, branch);
    return replyFrame(address, frame.sequence(), std::string(digits, 4));
  }
  return replyFrame(address, frame.sequence(), "+01");
}

LinkFixture::LinkFixture(std::uint16_t ethernetPort, FtdiApi* driver, bool realPauses)
    : pauses(realPauses ? static_cast<Sleeper&>(realSleeper) : sleeper),
      requests(state, controls, debug, dialogs, pauses),
      usb(driver ? *driver : ftdi),
      ethernet(state, pauses, ethernetPort),
      manager(state, controls, debug, requests, usb, ethernet, pauses) {
  addLinkControls(controls);
  requests.setUsbLink(&usb);
  requests.setEthernetLink(&ethernet);
  ethernet.setCommError([this] { requests.CommError(); });
  manager.addInitialiseServiceStep([this] { ++initialiseRuns; });
  manager.setChangeSoftwareTitle([this] { ++titleChanges; });
  manager.setProgramPath(QStringLiteral("/opt/vkc/bin/vkc-service"));
}

void LinkFixture::usbSteps(int steps) {
  for (int i = 0; i < steps; ++i) manager.FTDI_ComManagement();
}

void LinkFixture::ethSteps(int steps) {
  for (int i = 0; i < steps; ++i) manager.ETH_ComManagement();
}

void LinkFixture::selectLink(const QString& link, const QString& host, const QString& address) {
  Control& combo = controls[QStringLiteral("comboBox_ServiceSoftware_Connection")];
  combo.setSelectedIndex(static_cast<int>(combo.items().indexOf(link)));
  controls[QStringLiteral("textBox_Ethernet_IP")].setText(host);
  controls[QStringLiteral("textBox_DeviceAddressForServiceCom")].setText(address);
  manager.ChangeServiceCommunication();
}

}  // namespace vkc::testing
