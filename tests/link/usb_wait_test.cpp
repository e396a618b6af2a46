// Waiting for bytes on the USB link: bytes a read left over count at once; the serial driver
// polls the port, ends its wait when bytes come, sits out a port that hung up, and watches a
// quickly answering port awake only briefly.

#include <gtest/gtest.h>

#include <pty.h>
#include <stdlib.h>
#include <time.h>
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

std::chrono::microseconds threadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_nsec / 1000);
}

// After a quick answer the next wait starts awake; a line that then stays silent, or hangs up,
// is still waited out whole, and asleep.
TEST_F(PtyDriver, AfterAQuickAnswerASilentOrHungUpLineIsWaitedOutAsleep) {
  for (const bool hangUp : {false, true}) {
    SCOPED_TRACE(hangUp ? "hung up" : "silent");
    controllerSends("!00");
    ASSERT_TRUE(driver.waitForReceivedBytes(handle, 2ms));  // bytes at once: the port answers quickly
    char bytes[8];
    std::uint32_t read = 0;
    ASSERT_EQ(driver.FT_Read(handle, bytes, sizeof bytes, &read), FT_OK);
    ASSERT_EQ(read, 3u);
    if (hangUp) {
      ::close(controllerEnd);
      controllerEnd = -1;
    }
    for (int wait = 0; wait < 3; ++wait) {
      const auto cpuBefore = threadCpuTime();
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(driver.waitForReceivedBytes(handle, 30ms));
      EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms) << "wait " << wait;
      // A wait watched awake throughout would cost the whole 30 ms of a core.
      EXPECT_LT(threadCpuTime() - cpuBefore, 10ms) << "wait " << wait;
    }
  }
}

TEST_F(PtyDriver, AHungUpLineOrAnUnknownHandleHasNoBytes) {
  ::close(controllerEnd);
  controllerEnd = -1;
  EXPECT_FALSE(driver.waitForReceivedBytes(handle, 2ms));
  EXPECT_FALSE(driver.waitForReceivedBytes(handle + 100, 2ms));
}

}  // namespace
}  // namespace vkc
