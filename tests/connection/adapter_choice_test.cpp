// Several copies of the tool on one machine: each takes only the adapter named for it, by its
// device path (a by-id link followed to the tty it points at) or by its USB serial number, and
// --list-ports shows which adapter is which and where a controller answers.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <filesystem>

#include "app/port_listing.h"
#include "link/serial_port_ftdi.h"
#include "link/sleeper.h"
#include "sim/serial_link.h"
#include "tests/connection/serial_fixtures.h"

namespace vkc {
namespace {

namespace fs = std::filesystem;
using test::PtyPort;
using test::writeFile;

// A sysfs tty class with two FTDI converters, ttyUSB0 (serial FTAAA) and ttyUSB1 (serial FTBBB).
void addConverter(const fs::path& root, int number, const std::string& serial) {
  // Number 0 gives ttyUSB0 under the USB device 1-1, and number 1 gives ttyUSB1 under 1-2.
  const std::string tty = "ttyUSB" + std::to_string(number);
  const fs::path usb = root / ("devices/usb1/1-" + std::to_string(number + 1));
  writeFile(usb / "idVendor", "0403");
  writeFile(usb / "idProduct", "6001");
  writeFile(usb / "serial", serial);
  fs::create_directories(usb / "interface" / tty);
  fs::create_directories(root / "class/tty" / tty);
  // The link leads to the interface's tty directory, and the vendor, product and serial files lie
  // two levels above that target. The class directory has to exist before the link can be placed
  // in it.
  fs::create_directory_symlink(usb / "interface" / tty, root / "class/tty" / tty / "device");
}

// The members are ready before the constructor body runs, so it can fill the directory tree and
// link to the pseudo-terminal. The driver reads the tree and the environment when scan() is
// called, not before.
struct AdapterChoiceTest : ::testing::Test {
  AdapterChoiceTest() {
    addConverter(root, 0, "FTAAA");
    addConverter(root, 1, "FTBBB");
    fs::create_symlink(pty.path, byId);
    ::setenv(kExtraSerialPortsVariable, pty.path.c_str(), 1);
  }
  // The environment belongs to the whole process, so a value left behind would add a port to the
  // scans of later tests.
  ~AdapterChoiceTest() override { ::unsetenv(kExtraSerialPortsVariable); }

  // Returns the device paths in the driver's order and checks that the reported count agrees with
  // the list.
  std::vector<std::string> scan(const AdapterChoice& choice) {
    driver.setAdapterChoice(choice);
    std::uint32_t count = 0;
    EXPECT_EQ(driver.FT_CreateDeviceInfoList(&count), FT_OK);
    std::vector<std::string> paths;
    for (const SerialPortInfo& port : driver.ports()) paths.push_back(port.devicePath);
    EXPECT_EQ(paths.size(), count);
    return paths;
  }

  // Members are initialised in the order of declaration: root needs dir, byId needs root, and the
  // driver needs root and writes to notes. Destruction runs the other way, so the driver goes
  // before the notes and the directory is removed last.
  QTemporaryDir dir;
  fs::path root = dir.path().toStdString();
  PtyPort pty;
  fs::path byId = root / "usb-VKC_controller_A-if00-port0";
  QStringList notes;
  SerialPortFtdi driver{[this](const QString& note) { notes << note; }, (root / "class/tty").string()};
};

TEST_F(AdapterChoiceTest, TheScanKeepsOnlyTheChosenAdapter) {
  // A port chosen by path is reported under its resolved path, whether the choice was a link or
  // the device, while the scan without a choice reports the extra port as it was given.
  const std::string canonicalPty = fs::canonical(pty.path).string();
  const struct {
    const char* title;
    AdapterChoice choice;
    std::vector<std::string> ports;
    const char* note;  // nullptr: none
  } cases[] = {
      {"no choice: every adapter", {}, {"/dev/ttyUSB0", "/dev/ttyUSB1", pty.path}, nullptr},
      {"by serial number", {"", "FTBBB"}, {"/dev/ttyUSB1"}, nullptr},
      {"a serial number nobody has", {"", "FTZZZ"}, {}, "no FTDI adapter with the serial number FTZZZ"},
      {"a link to the device", {byId.string(), ""}, {canonicalPty}, nullptr},
      {"the device itself", {pty.path, ""}, {canonicalPty}, nullptr},
      {"a path that is not there", {(root / "unplugged").string(), ""}, {}, "does not exist"},
      {"a path and a serial number that do not meet", {pty.path, "FTAAA"}, {}, "FTAAA"},
  };
  // The choice holds the path first and the serial number second, and an empty string leaves that
  // criterion open. With both given, one adapter has to meet both: the pseudo-terminal with FTAAA
  // finds none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // All cases share one driver, so the notes of the case before must go first.
    notes.clear();
    EXPECT_EQ(scan(c.choice), c.ports);
    if (!c.note) {
      EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
      continue;
    }
    // front() needs an entry, hence an assertion that stops the test.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.front().contains(QLatin1String(c.note))) << notes.front().toStdString();
    // The scan repeats every few seconds; its reason is said once.
    scan(c.choice);
    EXPECT_EQ(notes.size(), 1);
  }
}

TEST_F(AdapterChoiceTest, ANamedDeviceIsUsedWithoutSysfsOrExtraPorts) {
  ::unsetenv(kExtraSerialPortsVariable);
  SerialPortFtdi bare({}, (root / "no-sysfs").string());
  std::uint32_t count = 0;
  // With neither a sysfs tree nor extra ports there is nothing to search, and the scan reports the
  // driver as unavailable. Naming a device below turns the same scan into a list of one.
  EXPECT_EQ(bare.FT_CreateDeviceInfoList(&count), kFtDriverUnavailable);
  bare.setAdapterChoice({byId.string(), ""});
  ASSERT_EQ(bare.FT_CreateDeviceInfoList(&count), FT_OK);
  ASSERT_EQ(count, 1u);
  FT_HANDLE handle = kNoFtHandle;
  // The index refers to the list made by the scan, so the scan has to come before the open.
  ASSERT_EQ(bare.FT_Open(0, &handle), FT_OK);
  std::uint32_t written = 0;
  ASSERT_EQ(bare.FT_Write(handle, "%00", 3, &written), FT_OK);
  char echo[8] = {};
  // The master end receives what was written to the terminal; 3 means that the percent sign and
  // both zeros came through.
  EXPECT_EQ(::read(pty.master, echo, sizeof echo), 3);
  bare.FT_Close(handle);
}

// A controller on one pseudo-terminal, silence on another, a third held by a running tool.
TEST(PortListing, SaysWhereAControllerAnswersAndWhichPortsAreHeld) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const std::string simLink = (root / "sim-pty").string();
  sim::SerialServer server;
  std::string error;
  ASSERT_TRUE(server.startPty(simLink, &error)) << error;
  PtyPort silent;
  PtyPort held;
  const fs::path byId = root / "by-id";
  fs::create_directories(byId);
  // This link points at the simulator's own path. The directory is passed to listAdapters, so the
  // by-id names come from here and not from the machine.
  fs::create_symlink(simLink, byId / "usb-VKC_unit_7-if00-port0");
  ::setenv(kExtraSerialPortsVariable, (simLink + ":" + silent.path + ":" + held.path).c_str(), 1);

  SerialPortFtdi holder({}, (root / "no-sysfs").string());
  // The holder has no sysfs tree to search, so it finds its port by path. It keeps the port open
  // until the test ends, which is why the listing finds it taken.
  holder.setAdapterChoice({held.path, ""});
  std::uint32_t count = 0;
  ASSERT_EQ(holder.FT_CreateDeviceInfoList(&count), FT_OK);
  FT_HANDLE holding = kNoFtHandle;
  ASSERT_EQ(holder.FT_Open(0, &holding), FT_OK);

  QString note;
  // The missing sysfs tree leaves the three ports of the environment variable as the whole list,
  // in the order given there: simulator, silent, held. The indexes below rely on that.
  SerialPortFtdi driver([&note](const QString& text) { note = text; }, (root / "no-sysfs").string());
  ThreadSleeper sleeper;
  const std::vector<ListedAdapter> adapters = listAdapters(driver, note, sleeper, 0, 57600, 1000000, byId.string());
  ::unsetenv(kExtraSerialPortsVariable);
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0].devicePath, simLink);
  EXPECT_EQ(adapters[0].byIdPaths, std::vector<std::string>{(byId / "usb-VKC_unit_7-if00-port0").string()});
  EXPECT_TRUE(adapters[0].controller.startsWith(QLatin1String("answers: 4471-VKC SW G01, firmware ")))
      << adapters[0].controller.toStdString();
  // No by-id link leads to the silent port, so its list of links stays empty.
  EXPECT_TRUE(adapters[1].byIdPaths.empty());
  EXPECT_EQ(adapters[1].controller, QStringLiteral("no answer at address 0"));
  EXPECT_TRUE(adapters[2].controller.startsWith(QLatin1String("not free: "))) << adapters[2].controller.toStdString();
  EXPECT_TRUE(adapters[2].controller.contains(QString::fromStdString(held.path)));

  // Nothing was left open: the listed ports are free for the tool that comes next.
  SerialPortFtdi next({}, (root / "no-sysfs").string());
  // Opening the simulator's port again would fail if the listing still held it, just as the held
  // port was reported as not free.
  next.setAdapterChoice({simLink, ""});
  ASSERT_EQ(next.FT_CreateDeviceInfoList(&count), FT_OK);
  FT_HANDLE handle = kNoFtHandle;
  EXPECT_EQ(next.FT_Open(0, &handle), FT_OK);

  const QString table = formatAdapterList(adapters);
  EXPECT_TRUE(table.startsWith(QLatin1String("device\tserial number\tby-id path\tcontroller\n")));
  // Columns are separated by tabs and an empty one is shown as "-": the silent port has neither a
  // serial number nor a by-id path.
  EXPECT_TRUE(table.contains(QStringLiteral("%1\t-\t-\tno answer at address 0\n").arg(QString::fromStdString(silent.path))))
      << table.toStdString();
}

}  // namespace
}  // namespace vkc
