// Waiting for bytes on the USB link: bytes a read left over count at once; the serial driver
// polls the port, ends its wait when bytes come and sits out a port that hung up.

#include <gtest/gtest.h>

#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "link/serial_port_ftdi.h"
#include "link/usb_link.h"
#include "tests/connection/fake_ftdi.h"
#include "tests/support/scripted_link.h"

namespace vkc {
namespace {

using namespace std::chrono_literals;

TEST(UsbLinkWait, BytesTheLastReadLeftWaitWithoutAskingTheDriver) {
  testing::FakeFtdi driver;
  driver.addDevice();
  UsbLink usb(driver);
  ASSERT_EQ(usb.open(0, 57600), FT_OK);
  driver.inject(0, testing::replyFrame(0, 1, "A") + testing::replyFrame(0, 2, "B"));
  ReceivedMessageStore store;
  FrameReceiver receiver(store);

  usb.receiveFrame(receiver);  // reads both replies, delivers the first
  ASSERT_TRUE(store.USB_FrameReceived);
  EXPECT_TRUE(usb.waitForBytes(1ms));  // the second is still in the link's buffer
  store.USB_FrameReceived = false;
  usb.receiveFrame(receiver);
  ASSERT_TRUE(store.USB_FrameReceived);
  EXPECT_EQ(store.USB_FrameSequenceNr, 2u);
  EXPECT_FALSE(usb.waitForBytes(1ms));  // everything delivered; this driver cannot signal bytes
}

// A pseudo-terminal standing in for a converter, opened through the serial driver; the test
// holds the controller's end.
struct PtyDriver : ::testing::Test {
  PtyDriver() {
    char name[256] = {};
    EXPECT_EQ(::openpty(&controllerEnd, &portEnd, name, nullptr, nullptr), 0);
    ::setenv(kExtraSerialPortsVariable, name, 1);
    std::uint32_t count = 0;
    driver.FT_CreateDeviceInfoList(&count);
    EXPECT_EQ(driver.FT_Open(0, &handle), FT_OK);
  }
  ~PtyDriver() override {
    driver.FT_Close(handle);
    ::unsetenv(kExtraSerialPortsVariable);
    if (controllerEnd >= 0) ::close(controllerEnd);
    ::close(portEnd);
  }
  void controllerSends(const char* bytes) {
    ASSERT_EQ(::write(controllerEnd, bytes, std::char_traits<char>::length(bytes)),
              static_cast<ssize_t>(std::char_traits<char>::length(bytes)));
  }

  int controllerEnd = -1;
  int portEnd = -1;
  SerialPortFtdi driver;
  FT_HANDLE handle = kNoFtHandle;
};

TEST_F(PtyDriver, WaitEndsWhenBytesArrive) {
  EXPECT_FALSE(driver.waitForReceivedBytes(handle, 2ms));  // a silent line: the whole wait passes

  std::thread controller([this] {
    std::this_thread::sleep_for(20ms);
    controllerSends("!00");
  });
  const auto start = std::chrono::steady_clock::now();
  const bool arrived = driver.waitForReceivedBytes(handle, 60s);
  const auto waited = std::chrono::steady_clock::now() - start;
  controller.join();
  EXPECT_TRUE(arrived);
  EXPECT_LT(waited, 30s);  // ended by the bytes, long before its limit

  EXPECT_TRUE(driver.waitForReceivedBytes(handle, 2ms));  // still unread: they wait at once
}

TEST_F(PtyDriver, AHungUpLineOrAnUnknownHandleHasNoBytes) {
  ::close(controllerEnd);
  controllerEnd = -1;
  EXPECT_FALSE(driver.waitForReceivedBytes(handle, 2ms));
  EXPECT_FALSE(driver.waitForReceivedBytes(handle + 100, 2ms));
}

}  // namespace
}  // namespace vkc
