#include "app/port_listing.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/startup_options.h"
#include "controls/control_model.h"
#include "controls/window_layout.h"
#include "link/connection_manager.h"
#include "link/frame_codec.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "link/serial_port_ftdi.h"
#include "link/sleeper.h"
#include "link/usb_link.h"

namespace vkc {
namespace fs = std::filesystem;
namespace {

constexpr int kIdentificationReply = 3;

QString field(const std::string& text) { return text.empty() ? QStringLiteral("-") : QString::fromLocal8Bit(text); }

// Asks the open adapter for the controller's identification, then its firmware version.
QString askController(RequestLayer& requests, std::uint8_t address) {
  if (requests.Service_Query(address, kIdentificationReply, "?IF")) return {};
  const QString identification = QString::fromLatin1(requests.USB_FrameData(), kIdentificationLength);
  if (!IsArrayEqual(kIdentificationLength, requests.USB_FrameData(), kIdentificationString))
    return QStringLiteral("answers, but is no supported controller: \"%1\"").arg(identification.trimmed());
  QString text = QStringLiteral("answers: %1").arg(identification.trimmed());
  if (!requests.Service_Query(address, kIdentificationReply, "?VI"))
    text += QStringLiteral(", firmware %1").arg(HexToUi(requests.USB_FrameData()) * 0.01, 0, 'f', 2);
  return text;
}

std::uint32_t speedOf(const QString& text, std::uint32_t fallback) {
  bool ok = false;
  const std::uint32_t speed = text.trimmed().toUInt(&ok);
  return ok && speed > 0 ? speed : fallback;
}

}  // namespace

std::vector<std::string> byIdLinksOf(const std::string& devicePath, const std::string& byIdFolder) {
  std::vector<std::string> links;
  std::error_code error;
  const fs::path device = fs::canonical(devicePath, error);
  if (error) return links;
  for (const auto& entry : fs::directory_iterator(byIdFolder, error)) {
    std::error_code linkError;
    if (fs::canonical(entry.path(), linkError) == device && !linkError) links.push_back(entry.path().string());
  }
  std::sort(links.begin(), links.end());
  return links;
}

std::vector<ListedAdapter> listAdapters(SerialPortFtdi& driver, QString& driverNote, Sleeper& sleeper,
                                        std::uint8_t address, std::uint32_t initialSpeed, std::uint32_t highSpeed,
                                        const std::string& byIdFolder) {
  LinkState state;
  RequestLayer requests(state, sleeper);
  UsbLink usb(driver);
  requests.setUsbLink(&usb);
  std::vector<ListedAdapter> adapters;
  std::uint32_t count = 0;
  if (usb.createDeviceInfoList(count) != FT_OK || count == 0) return adapters;
  const std::vector<SerialPortInfo> ports = driver.ports();
  for (std::uint32_t device = 0; device < ports.size(); ++device) {
    ListedAdapter adapter{ports[device].devicePath, ports[device].serialNumber,
                          byIdLinksOf(ports[device].devicePath, byIdFolder), {}};
    driverNote.clear();
    if (usb.open(device, initialSpeed) != FT_OK) {
      adapter.controller = QStringLiteral("not free");
      if (!driverNote.isEmpty()) adapter.controller += QStringLiteral(": ") + driverNote;
      adapters.push_back(std::move(adapter));
      continue;
    }
    state.FTDI_Connected = true;
    requests.clearReception();
    requests.CommSetTimeout(STimeout_Short);
    state.FTDI_NrOfTries = 1;
    adapter.controller = askController(requests, address);
    if (adapter.controller.isEmpty() && highSpeed != initialSpeed) {
      usb.setBaudRate(highSpeed);
      state.FTDI_Connected = true;
      requests.clearReception();
      adapter.controller = askController(requests, address);
      if (!adapter.controller.isEmpty()) adapter.controller += QStringLiteral(" (at %1 baud)").arg(highSpeed);
    }
    if (adapter.controller.isEmpty()) adapter.controller = QStringLiteral("no answer at address %1").arg(address);
    usb.closeHandle();
    state.FTDI_Connected = false;
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

QString formatAdapterList(const std::vector<ListedAdapter>& adapters) {
  QString text = QStringLiteral("device\tserial number\tby-id path\tcontroller\n");
  for (const ListedAdapter& adapter : adapters) {
    QStringList links;
    for (const std::string& link : adapter.byIdPaths) links << QString::fromLocal8Bit(link);
    text += QStringLiteral("%1\t%2\t%3\t%4\n")
                .arg(field(adapter.devicePath), field(adapter.serialNumber),
                     links.isEmpty() ? QStringLiteral("-") : links.join(QLatin1Char(' ')), adapter.controller);
  }
  return text;
}

int listPortsCommand(const QStringList& arguments) {
  ControlModel controls;
  createWindowControls(controls);
  controls[QStringLiteral("comboBox_ServiceSoftware_Connection")].setSelectedIndex(0);
  const CommandLineScan scan = scanCommandLine(arguments, controls);
  for (const QString& warning : scan.warnings) std::fprintf(stderr, "%s\n", qPrintable(warning));
  bool addressOk = false;
  const QString addressText = controls[QStringLiteral("textBox_DeviceAddressForServiceCom")].text().trimmed();
  const int address = addressText.isEmpty() ? 0 : addressText.toInt(&addressOk);
  if ((!addressText.isEmpty() && !addressOk) || address < 0 || address > 255) {
    std::fprintf(stderr, "/DevAddr \"%s\" is no address from 0 to 255.\n", qPrintable(addressText));
    return 2;
  }
  QString note;
  SerialPortFtdi driver([&note](const QString& text) { note = text; });
  driver.setAdapterChoice({QFile::encodeName(scan.options.AdapterPath).toStdString(),
                           scan.options.AdapterSerial.toStdString()});
  ThreadSleeper sleeper;
  const std::vector<ListedAdapter> adapters = listAdapters(
      driver, note, sleeper, static_cast<std::uint8_t>(address),
      speedOf(controls[QStringLiteral("textBox_InitialComSpeed")].text(), kDefaultInitialSpeed),
      speedOf(controls[QStringLiteral("textBox_HiComSpeed")].text(), kDefaultHighSpeed));
  if (adapters.empty()) {
    std::fprintf(stderr, "No serial adapter found%s%s.\n", note.isEmpty() ? "" : ": ", qPrintable(note));
    return 0;
  }
  std::fputs(qPrintable(formatAdapterList(adapters)), stdout);
  return 0;
}

}  // namespace vkc
