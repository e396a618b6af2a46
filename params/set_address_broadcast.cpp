/*
 * Broadcasts a new device address over USB when the request flag is set. The four fields are
 * parsed and range-checked first, and the first failing check shows its message and ends the call
 * with nothing sent. The accepted values become hexadecimal digits in a fixed-length payload,
 * framed with the next sequence number of the link state. The flag is consumed before the checks,
 * so a rejected entry needs a new request.
 */
#include "params/set_address_broadcast.h"

#include <QString>

#include "controls/control_model.h"
#include "controls/dialogs.h"
#include "link/frame_codec.h"
#include "link/request_layer.h"

namespace vkc {
namespace {

constexpr const char* kInputs[] = {"textBox_SetAddress_DevType", "textBox_SetAddress_SN", "textBox_SetAddress_Option",
                                   "textBox_SetAddress_NewAddress", "button_SetAddress_Set"};
constexpr std::uint32_t kPayloadLength = 22;  // "SA", type 8, serial 8, option 2, address 2
constexpr std::uint32_t kLargestByte = 255;
const QString kErrorCaption = QStringLiteral("Set Address Error");

}  // namespace

SetAddressBroadcast::SetAddressBroadcast(ControlModel& controls, Dialogs& dialogs, LinkState& state, FrameLink& usb,
                                         bool& gbButton_SetAddressAction)
    : controls_(controls),
      dialogs_(dialogs),
      state_(state),
      usb_(usb),
      gbButton_SetAddressAction_(gbButton_SetAddressAction) {}

void SetAddressBroadcast::showError(const char* text) {
  dialogs_.showMessage({QString::fromLatin1(text), kErrorCaption, MessageButtons::OK, MessageIcon::Error, {}});
}

void SetAddressBroadcast::SetAddressFeature() {
  // Done on every call, ahead of the flag test, so the inputs are enabled even when nothing is
  // requested.
  for (const char* name : kInputs) controls_[QLatin1String(name)].setEnabled(true);
  if (!gbButton_SetAddressAction_) return;
  gbButton_SetAddressAction_ = false;

  bool typeOk = false;
  bool serialOk = false;
  bool optionOk = false;
  bool addressOk = false;
  // A number too large for its type fails to parse, just as text does. "-1" parses as a device
  // type or serial number and gets its own message below, while the unsigned option and address
  // already fail on it here.
  const int deviceType = controls_[QStringLiteral("textBox_SetAddress_DevType")].text().trimmed().toInt(&typeOk, 10);
  const int serialNumber = controls_[QStringLiteral("textBox_SetAddress_SN")].text().trimmed().toInt(&serialOk, 10);
  const uint option = controls_[QStringLiteral("textBox_SetAddress_Option")].text().trimmed().toUInt(&optionOk, 10);
  const uint newAddress =
      controls_[QStringLiteral("textBox_SetAddress_NewAddress")].text().trimmed().toUInt(&addressOk, 10);
  if (!(typeOk && serialOk && optionOk && addressOk)) return showError("Please write a decimal number to the fields!");
  if (deviceType < 0) return showError("Device type is <0");
  if (serialNumber < 0) return showError("Serial Number is <0");
  // The option and the address are narrowed to one byte below; without these limits 256 would be
  // sent as 0.
  if (option > kLargestByte) return showError("Option Field is >255");
  if (newAddress > kLargestByte) return showError("New Address Field is >255");

  // After "Set and Reconnect" the device is closed while the page still offers the broadcast;
  // say so instead of reporting a package that never left.
  if (!state_.FTDI_Connected) return showError("No USB device is open: the package was not sent.");

  char payload[kPayloadLength] = {'S', 'A'};
  // Each value has a fixed place of eight or two digits, so an option of 16 becomes "10" at
  // offsets 18 and 19.
  AddUlHex(payload + 2, static_cast<std::uint32_t>(deviceType));
  AddUlHex(payload + 10, static_cast<std::uint32_t>(serialNumber));
  AddUcHex(payload + 18, static_cast<std::uint8_t>(option));
  AddUcHex(payload + 20, static_cast<std::uint8_t>(newAddress));
  // Straight onto the USB link, past the request layer: nobody answers a broadcast.
  const std::uint16_t sequence = ++state_.communicationSequenceNumber;
  const auto frame = BuildRequestFrame(kStartControl, kBroadcastAddress, kPayloadLength, payload, sequence);
  usb_.sendFrame(*frame);
  dialogs_.showMessage({QStringLiteral("Package sent!"), QStringLiteral("Set Address"), MessageButtons::OK,
                        MessageIcon::Information, {}});
}

}  // namespace vkc
