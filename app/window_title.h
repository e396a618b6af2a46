#pragma once
// The main window's title: design title, software version and the selected link.

#include <QString>

namespace vkc {

inline constexpr double kSoftwareVersion = 5.1;

struct TitleInputs {
  QString ServiceSWName;    // the design title, with its trailing blank
  bool ConETH = false;
  QString ethernetAddress;  // text of label_Ethernet_IP
  int ServiceSWAddress = 0;
  QString addressText;      // text of label_DeviceAddressForServiceCom
};

QString buildWindowTitle(const TitleInputs& inputs);

}  // namespace vkc
