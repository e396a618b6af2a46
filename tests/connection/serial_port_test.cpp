// The driver calls over serial ports: the sysfs scan, exclusive opening, and end to end over a
// pseudo-terminal with the simulated controller behind it.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <poll.h>

#include <filesystem>
#include <thread>

#include "app/form1.h"
#include "controls/scripted_dialogs.h"
#include "link/serial_port_ftdi.h"
#include "sim/serial_link.h"
#include "tests/connection/serial_fixtures.h"
#include "tests/connection/link_fixture.h"

namespace vkc::testing {
namespace {

namespace fs = std::filesystem;
using test::PtyPort;
using test::writeFile;

// Sets or clears the extra-ports variable for the lifetime of the object.
class ExtraPorts {
 public:
  explicit ExtraPorts(const std::string& value) { ::setenv(kExtraSerialPortsVariable, value.c_str(), 1); }
  ~ExtraPorts() { ::unsetenv(kExtraSerialPortsVariable); }
};

TEST(SerialPortScan, FindsFtdiPortsBySysfsDriverOrVendorThenTheExtraPorts) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const fs::path tty = root / "class/tty";
  // ttyUSB0: bound to the kernel's FTDI driver.
  fs::create_directories(root / "drivers/ftdi_sio");
  fs::create_directories(tty / "ttyUSB0/device");
  fs::create_symlink(root / "drivers/ftdi_sio", tty / "ttyUSB0/device/driver");
  // ttyUSB1: another converter with the FTDI vendor id on its USB device.
  const fs::path usbDevice = root / "devices/usb1/1-2";
  writeFile(usbDevice / "idVendor", "0403");
  writeFile(usbDevice / "idProduct", "6001");
  writeFile(usbDevice / "serial", "FT123456");
  fs::create_directories(usbDevice / "1-2:1.0/ttyUSB1");
  fs::create_directories(tty / "ttyUSB1");
  fs::create_directory_symlink(usbDevice / "1-2:1.0/ttyUSB1", tty / "ttyUSB1/device");
  // ttyACM0: some other USB serial device; ttyS0: a built-in port.
  const fs::path other = root / "devices/usb1/1-3";
  writeFile(other / "idVendor", "2341");
  fs::create_directories(other / "1-3:1.0/tty");
  fs::create_directories(tty / "ttyACM0");
  fs::create_directory_symlink(other / "1-3:1.0/tty", tty / "ttyACM0/device");
  fs::create_directories(tty / "ttyS0/device");

  const std::string extra = (root / "sim-pty").string();
  writeFile(extra, "");
  ExtraPorts variable(extra + ":" + (root / "missing").string());
  SerialPortFtdi driver({}, tty.string());
  std::uint32_t count = 0;
  ASSERT_EQ(driver.FT_CreateDeviceInfoList(&count), FT_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(driver.ports()[0].devicePath, "/dev/ttyUSB0");
  EXPECT_EQ(driver.ports()[1].devicePath, "/dev/ttyUSB1");
  EXPECT_EQ(driver.ports()[1].serialNumber, "FT123456");
  EXPECT_EQ(driver.ports()[1].vendorProduct, 0x04036001u);
  EXPECT_EQ(driver.ports()[2].devicePath, extra);

  std::array<FT_DEVICE_LIST_INFO_NODE, 2> room{};
  EXPECT_EQ(driver.FT_GetDeviceInfoList(room, &count), FT_OK);
  EXPECT_EQ(count, 2u);  // never more than the caller's room
  EXPECT_STREQ(room[1].SerialNumber, "FT123456");
}

TEST(SerialPortScan, NoSysfsAndNoExtraPortsMakesTheDriverUnusable) {
  ::unsetenv(kExtraSerialPortsVariable);
  SerialPortFtdi driver({}, "/nonexistent/class/tty");
  std::uint32_t count = 0;
  EXPECT_EQ(driver.FT_CreateDeviceInfoList(&count), kFtDriverUnavailable);
}

// The driver's notes reach the connection manager as the window routes them.
TEST(SerialPortConnection, TheReasonAPortWillNotOpenReachesTheStatusLine) {
  QTemporaryDir dir;
  const std::string path = (fs::path(dir.path().toStdString()) / "not-a-tty").string();
  writeFile(path, "");
  ExtraPorts variable(path);
  QTemporaryDir emptySysfs;
  LinkFixture* fixture = nullptr;
  SerialPortFtdi driver([&fixture](const QString& note) { fixture->manager.usbDriverNote(note); },
                        emptySysfs.path().toStdString());
  LinkFixture f{EthernetLink::kControllerPort, &driver};
  fixture = &f;
  const QString reason = QStringLiteral("USB: %1 is not a serial port").arg(QString::fromStdString(path));
  f.usbSteps(2);
  EXPECT_EQ(f.status().toStdString(), ("Scanning USB: 1/1 Device not free   " + reason).toStdString());
  f.usbSteps(1);
  // It stays in view through the long wait before the next scan.
  EXPECT_EQ(f.status().toStdString(), ("No compatible device free   " + reason).toStdString());
  EXPECT_EQ(f.panel(), PanelState::Searching);
  EXPECT_EQ(f.interval(), 2000);
}

// A driver after its port scan, keeping the notes it shows the user.
struct ScannedDriver {
  ScannedDriver() {
    std::uint32_t count = 0;
    driver.FT_CreateDeviceInfoList(&count);
  }

  QStringList notes;
  SerialPortFtdi driver{[this](const QString& note) { notes << note; }};
};

TEST(SerialPortDriver, PortHeldByAnotherProgramIsNotFree) {
  PtyPort pty;
  ExtraPorts variable(pty.path);
  ScannedDriver first;
  ScannedDriver second;
  FT_HANDLE held = kNoFtHandle;
  ASSERT_EQ(first.driver.FT_Open(0, &held), FT_OK);
  FT_HANDLE refused = kNoFtHandle;
  EXPECT_EQ(second.driver.FT_Open(0, &refused), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(refused, kNoFtHandle);
  ASSERT_FALSE(second.notes.isEmpty());
  EXPECT_TRUE(second.notes.last().contains(QString::fromStdString(pty.path)));
  // Free again once the holder closes it.
  EXPECT_EQ(first.driver.FT_Close(held), FT_OK);
  EXPECT_EQ(second.driver.FT_Open(0, &refused), FT_OK);
}

TEST(SerialPortDriver, PermissionDeniedExplainsTheFix) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens every port";
  PtyPort pty;
  ASSERT_EQ(::fchmod(pty.slave, 0), 0);
  ExtraPorts variable(pty.path);
  ScannedDriver scanned;
  FT_HANDLE handle = kNoFtHandle;
  EXPECT_EQ(scanned.driver.FT_Open(0, &handle), FT_DEVICE_NOT_OPENED);
  ASSERT_FALSE(scanned.notes.isEmpty());
  EXPECT_TRUE(scanned.notes.last().contains("dialout"));
  EXPECT_TRUE(scanned.notes.last().contains("udev"));
}

TEST(SerialPortDriver, MovesBytesAndTakesAnySpeed) {
  PtyPort pty;
  ExtraPorts variable(pty.path);
  ScannedDriver scanned;
  SerialPortFtdi& driver = scanned.driver;
  FT_HANDLE handle = kNoFtHandle;
  ASSERT_EQ(driver.FT_Open(0, &handle), FT_OK);
  for (std::uint32_t speed : {57600u, 1000000u, 250000u}) EXPECT_EQ(driver.FT_SetBaudRate(handle, speed), FT_OK);
  EXPECT_EQ(driver.FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_OK);
  driver.FT_SetLatencyTimer(handle, 1);
  EXPECT_TRUE(scanned.notes.last().contains("latency timer"));

  std::uint32_t written = 0;
  ASSERT_EQ(driver.FT_Write(handle, "%00", 3, &written), FT_OK);
  char echo[8] = {};
  EXPECT_EQ(::read(pty.master, echo, sizeof echo), 3);
  ASSERT_EQ(::write(pty.master, "!0012", 5), 5);
  std::uint32_t waiting = 0;
  for (int i = 0; i < 100 && waiting < 5; ++i) {
    driver.FT_GetQueueStatus(handle, &waiting);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(waiting, 5u);
  char buffer[16] = {};
  std::uint32_t read = 0;
  EXPECT_EQ(driver.FT_Read(handle, buffer, waiting, &read), FT_OK);
  EXPECT_EQ(std::string(buffer, read), "!0012");
}

// ---- end to end over a pseudo-terminal ----

struct SimOverPty : ::testing::Test {
  SimOverPty() {
    linkPath = (fs::path(dir.path().toStdString()) / "vkc-sim-pty").string();
    server.controller().setVersion(512);
    // Longer than all tries of one request, so the request fails as on a real device, where the
    // controller's return to its initial speed garbles the replies anyway.
    server.controller().setRebootTime(std::chrono::milliseconds(1500));
    std::string error;
    started = server.startPty(linkPath, &error);
    EXPECT_TRUE(started) << error;
    ::setenv(kExtraSerialPortsVariable, linkPath.c_str(), 1);
  }
  ~SimOverPty() override { ::unsetenv(kExtraSerialPortsVariable); }

  template <class Done>
  bool stepUntil(Done done, int steps = 100) {
    for (int i = 0; i < steps; ++i) {
      f.usbSteps(1);
      if (done()) return true;
    }
    return false;
  }

  QTemporaryDir dir;
  std::string linkPath;
  sim::SerialServer server;
  bool started = false;
  QTemporaryDir emptySysfs;
  SerialPortFtdi driver{{}, emptySysfs.path().toStdString()};
  LinkFixture f{EthernetLink::kControllerPort, &driver, true};
};

TEST_F(SimOverPty, ScansOpensIdentifiesChangesSpeedAndRecoversAfterAReboot) {
  ASSERT_TRUE(started);
  ASSERT_TRUE(stepUntil([&] { return f.status() == "Connected"; })) << f.status().toStdString();
  EXPECT_EQ(f.panel(), PanelState::Connected);
  EXPECT_TRUE(f.debugText().contains("Scanning USB: 1/1 Current Device 4471-VKC SW G01        OK"));
  EXPECT_EQ(server.appliedSpeed(), 1000000u);
  EXPECT_EQ(f.view.version, QLocale().toString(5.12, 'f', 2));
  // Requests go through at the high speed.
  EXPECT_FALSE(f.requests.Service_Query(0, 3, "?VI"));

  // The controller reboots: it falls silent and comes back at its initial speed.
  server.withController([](sim::Controller& c) { c.rebootNow(); });
  if (f.requests.Service_Query(0, 3, "?VI")) f.requests.CommError();
  EXPECT_EQ(f.status(), "Communication error with Device");
  ASSERT_TRUE(stepUntil([&] { return f.initialiseRuns == 2; }, 200)) << f.status().toStdString();
  EXPECT_EQ(f.status(), "Connected");
  EXPECT_EQ(server.appliedSpeed(), 1000000u);
  EXPECT_FALSE(f.requests.Service_Query(0, 3, "?VI"));
}

// ---- the window's own use of the USB device ----

struct WindowOverPty : ::testing::Test {
  // Loads the window and runs the cycle until it holds the port; false when the scan finds more
  // than the pseudo-terminal (a real converter plugged in), which would change the device order.
  bool openThePort() {
    form.Form1_Load({QStringLiteral("vkc-service")});
    form.CommunicationManagement();
    if (form.connection().numDevices() != 1) return false;
    form.CommunicationManagement();
    return form.connection().usbState() == ConnectionManager::kUsbIdentify;
  }
  // True when another program could open the port now.
  bool portFree() {
    QTemporaryDir noSysfs;
    SerialPortFtdi other({}, noSysfs.path().toStdString());
    std::uint32_t count = 0;
    other.FT_CreateDeviceInfoList(&count);
    FT_HANDLE handle = kNoFtHandle;
    if (other.FT_Open(0, &handle) != FT_OK) return false;
    other.FT_Close(handle);
    return true;
  }
  // The bytes the window wrote to the port, read from the test's end.
  std::string written() {
    pollfd waitFor{pty.master, POLLIN, 0};
    if (::poll(&waitFor, 1, 1000) <= 0) return {};
    char buffer[256];
    const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

  PtyPort pty;
  ExtraPorts variable{pty.path};
  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  ScriptedDialogs dialogs;
  CountingSleeper sleeper;
  Form1 form{dialogs, sleeper, settings};
  ControlModel& controls = form.controls();
};

TEST_F(WindowOverPty, ClosingTheWindowReleasesTheUsbDevice) {
  if (!openThePort()) GTEST_SKIP() << "a serial converter besides the test's port is present";
  EXPECT_FALSE(portFree());
  form.Form1_FormClosing();
  EXPECT_TRUE(portFree());
}

TEST_F(WindowOverPty, AddressSettingModeSendsTheBroadcastWhenTheButtonIsClicked) {
  controls[QStringLiteral("checkBox_Enable_SetAddress")].setChecked(true);
  if (!openThePort()) GTEST_SKIP() << "a serial converter besides the test's port is present";
  form.CommunicationManagement();
  EXPECT_EQ(controls[QStringLiteral("label_status")].text(),
            "Connected to FTDI: Service functions disabled! Restart Service SW to re Enable!");
  EXPECT_FALSE(controls[QStringLiteral("button_SetAddress_Set")].enabled());
  form.CommunicationManagement();
  EXPECT_TRUE(controls[QStringLiteral("button_SetAddress_Set")].enabled());
  EXPECT_TRUE(controls[QStringLiteral("textBox_SetAddress_DevType")].enabled());

  controls[QStringLiteral("textBox_SetAddress_DevType")].setText(QStringLiteral("5"));
  controls[QStringLiteral("textBox_SetAddress_SN")].setText(QStringLiteral("1234"));
  controls[QStringLiteral("textBox_SetAddress_NewAddress")].setText(QStringLiteral("3"));
  controls[QStringLiteral("button_SetAddress_Set")].click();
  form.CommunicationManagement();
  const std::string frame = written();
  ASSERT_GE(frame.size(), 12u);
  EXPECT_EQ(frame.substr(0, 3), "#FF");
  EXPECT_EQ(SentFrame{frame}.payload(), "SA00000005000004D20003");
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages().front().text, "Package sent!");
}

}  // namespace
}  // namespace vkc::testing
