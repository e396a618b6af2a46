// The set-address broadcast: its checks of the four fields and the one frame it sends.

#include <gtest/gtest.h>

#include "controls/control_model.h"
#include "controls/scripted_dialogs.h"
#include "link/link_state.h"
#include "link/usb_link.h"
#include "params/set_address_broadcast.h"
#include "tests/connection/fake_ftdi.h"
#include "tests/support/scripted_link.h"

namespace vkc::testing {
namespace {

// One device of the scan, open on the USB link.
struct UsbDevice {
  // The device list is built before device 0 is opened by its index in that list. The count is
  // needed for the call but not used.
  UsbDevice() {
    ftdi.addDevice();
    std::uint32_t count = 0;
    usb.createDeviceInfoList(count);
    EXPECT_EQ(usb.open(0, 57600), FT_OK);
  }

  // Declared before usb, which is built on it and must not outlive it.
  FakeFtdi ftdi;
  UsbLink usb{ftdi};
  LinkState state;
  ControlModel controls;
  ScriptedDialogs dialogs;
};

// Each case runs the feature twice: first without a click, when it may only enable the inputs,
// then with one, when it must show exactly one message and either write one frame or touch
// nothing.
TEST(SetAddressBroadcastTest, ChecksTheFieldsInOrderAndSendsOneUnansweredControlFrameTo255) {
  struct Case {
    const char* type;
    const char* serial;
    const char* option;
    const char* address;
    const char* payload;  // sent, or nullptr when refused
    const char* error;    // the refusal
    bool deviceOpen = true;
  };
  const char* notANumber = "Please write a decimal number to the fields!";
  // The payload is "SA", type and serial number as eight hex digits each, then option and address
  // as two each: 1234 becomes 000004D2. Blanks around a number are accepted. All four fields must
  // parse before a range is checked, and the range rows keep the later fields wrong too, so that
  // the message proves the order of the checks.
  const Case cases[] = {
      {"5", "1234", "0", "3", "SA00000005000004D20003", nullptr},
      {" 2147483647", "0", "255", "255 ", "SA7FFFFFFF00000000FFFF", nullptr},
      {"", "1234", "0", "3", nullptr, notANumber},
      {"5", "12a4", "0", "3", nullptr, notANumber},
      {"5", "1234", "0x1", "3", nullptr, notANumber},
      {"5", "1234", "0", "3.0", nullptr, notANumber},
      {"2147483648", "1234", "0", "3", nullptr, notANumber},
      {"5", "1234", "-1", "3", nullptr, notANumber},
      {"-1", "-1", "256", "256", nullptr, "Device type is <0"},
      {"5", "-1", "256", "256", nullptr, "Serial Number is <0"},
      {"5", "1234", "256", "256", nullptr, "Option Field is >255"},
      {"5", "1234", "255", "256", nullptr, "New Address Field is >255"},
      // "Set and Reconnect" closed the device: nothing can be sent.
      {"5", "1234", "0", "3", nullptr, "No USB device is open: the package was not sent.", false},
  };
  for (const Case& c : cases) {
    UsbDevice f;
    f.state.FTDI_Connected = c.deviceOpen;
    for (const char* name : {"textBox_SetAddress_DevType", "textBox_SetAddress_SN", "textBox_SetAddress_Option",
                             "textBox_SetAddress_NewAddress"}) {
      // Starts disabled, so that the check below shows that the feature enabled it.
      f.controls.add(ControlKind::TextBox, QLatin1String(name)).setEnabled(false);
    }
    f.controls.add(ControlKind::Button, QStringLiteral("button_SetAddress_Set")).setEnabled(false);
    f.controls["textBox_SetAddress_DevType"].setText(c.type);
    f.controls["textBox_SetAddress_SN"].setText(c.serial);
    f.controls["textBox_SetAddress_Option"].setText(c.option);
    f.controls["textBox_SetAddress_NewAddress"].setText(c.address);
    bool clicked = false;
    SetAddressBroadcast feature(f.controls, f.dialogs, f.state, f.usb, clicked);
    // Opening the device was recorded as well; after this, the list holds only what the feature
    // does.
    f.ftdi.calls.clear();

    // Without a click it only offers the inputs.
    feature.SetAddressFeature();
    EXPECT_TRUE(f.controls["textBox_SetAddress_NewAddress"].enabled());
    EXPECT_TRUE(f.controls["button_SetAddress_Set"].enabled());
    EXPECT_TRUE(f.ftdi.calls.empty());
    EXPECT_TRUE(f.dialogs.messages().empty());

    clicked = true;
    const std::uint16_t sequenceBefore = f.state.communicationSequenceNumber;
    feature.SetAddressFeature();
    EXPECT_FALSE(clicked);
    // Must be an ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(f.dialogs.messages().size(), 1u) << c.type << "/" << c.serial << "/" << c.option << "/" << c.address;
    const MessageBoxRequest& shown = f.dialogs.messages().front();
    EXPECT_EQ(shown.buttons, MessageButtons::OK);
    if (c.payload) {
      EXPECT_EQ(shown.text, "Package sent!");
      EXPECT_EQ(shown.caption, "Set Address");
      EXPECT_EQ(shown.icon, MessageIcon::Information);
      // One write, nothing read: a broadcast is not answered.
      ASSERT_EQ(f.ftdi.calls.size(), 1u);
      const std::string& call = f.ftdi.calls.front();
      ASSERT_EQ(call.rfind("FT_Write(", 0), 0u) << call;
      // Cuts the frame out of the recorded call: "FT_Write(" is 9 characters and the closing
      // bracket one more, hence size - 10.
      const SentFrame frame{call.substr(9, call.size() - 10)};
      EXPECT_EQ(frame.start(), '#');
      EXPECT_EQ(frame.address(), 255);
      EXPECT_EQ(frame.payload(), c.payload);
      // The cast lets the expected number wrap at 16 bits, so 65535 is followed by 0.
      EXPECT_EQ(frame.sequence(), static_cast<std::uint16_t>(sequenceBefore + 1));
      // The checksum covers the frame except for its last five bytes.
      EXPECT_EQ(frame.crc(), CalcCRCOver(frame.bytes.data(), frame.bytes.size() - 5));
    } else {
      EXPECT_EQ(shown.text, c.error) << c.type << "/" << c.serial << "/" << c.option << "/" << c.address;
      EXPECT_EQ(shown.caption, "Set Address Error");
      EXPECT_EQ(shown.icon, MessageIcon::Error);
      EXPECT_TRUE(f.ftdi.calls.empty());
      // A refused entry must not use up a sequence number.
      EXPECT_EQ(f.state.communicationSequenceNumber, sequenceBefore);
    }
  }
}

}  // namespace
}  // namespace vkc::testing
