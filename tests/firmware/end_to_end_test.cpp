// End to end: the real window with its real connection manager updates vkc-sim's controller
// over TCP and over a pseudo-terminal with a hex file made by objcopy, shows progress and the
// success message, and connects again to the controller's new version.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

#include "app/form1.h"
#include "link/serial_port_ftdi.h"
#include "sim/serial_link.h"
#include "sim/tcp_server.h"
#include "tests/firmware/hex_files.h"
#include "tests/firmware/window_fixture.h"

namespace vkc::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The controller as it ships: a clear longer than the normal time-out on either link, and a
// reboot long enough that the first request after the boot command fails, as on a real line.
void prepare(sim::Controller& controller) {
  controller.device().bootloader().settings().clearTime = 3200ms;
  controller.setRebootTime(1500ms);
}

struct EndToEnd : PreparedSettings {
  explicit EndToEnd(std::uint16_t port) : PreparedSettings({}), form(dialogs, sleeper, settings, port) {}

  Control& control(const char* name) { return form.controls()[QLatin1String(name)]; }

  // Cycles as the communication timer runs them (its pauses cut to 20 ms) until `done`.
  bool cycleUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(control("timer_com").value(), 20)));
      form.CommunicationManagement();
    }
    return true;
  }

  void updateTo(const std::function<std::string()>& collectedText) {
    ASSERT_TRUE(cycleUntil([this] { return form.link().gbServiceComOK; }, 30s)) << control("label_status").text().toStdString();
    EXPECT_EQ(control("label_uc_Version").text(), QStringLiteral("5.12"));

    const QString path = makeHexFile(dir.filePath(QStringLiteral("app.hex")), 4000);
    dialogs.files.push_back(path);
    control("button_LoadHex").click();
    control("button_UpdateDevice").click();
    int bestProgress = 0;
    ASSERT_TRUE(cycleUntil(
        [&] {
          bestProgress = std::max(bestProgress, control("progressBar_Bootloader").value());
          return !form.flags().gbButton_Bootloader;
        },
        60s));
    ASSERT_EQ(dialogs.messages().size(), 1U) << control("label_BootloaderStatus").text().toStdString();
    EXPECT_TRUE(dialogs.messages()[0].text.startsWith(QLatin1String("New firmware successfully downloaded")));
    const QByteArray text = readFile(path);
    EXPECT_EQ(collectedText(), linesWithoutEnds(text));
    EXPECT_EQ(bestProgress, text.count('\n'));

    // The controller installs and reboots; the window finds it again with its new version.
    ASSERT_TRUE(cycleUntil([this] { return !form.link().gbServiceComOK; }, 30s));
    ASSERT_TRUE(cycleUntil([this] { return form.link().gbServiceComOK; }, 30s)) << control("label_status").text().toStdString();
    EXPECT_EQ(control("label_uc_Version").text(), QStringLiteral("5.13"));
  }

  QTemporaryDir dir;
  FileDialogs dialogs;
  ThreadSleeper sleeper;
  Form1 form;
};

TEST(FirmwareEndToEnd, OverTcp) {
  sim::TcpServer server;
  prepare(server.controller());
  ASSERT_TRUE(server.start(0));
  EndToEnd window(server.port());
  window.form.Form1_Load({QStringLiteral("vkc-service"), QStringLiteral("/IP"), QStringLiteral("127.0.0.1")});
  window.updateTo([&server] {
    return server.withController([](sim::Controller& c) { return c.device().bootloader().collectedText(); });
  });
}

TEST(FirmwareEndToEnd, OverAPseudoTerminal) {
  QTemporaryDir ptyDir;
  const std::string ptyPath = ptyDir.filePath(QStringLiteral("vkc-sim-pty")).toStdString();
  sim::SerialServer server;
  prepare(server.controller());
  std::string error;
  ASSERT_TRUE(server.startPty(ptyPath, &error)) << error;
  ::setenv(kExtraSerialPortsVariable, ptyPath.c_str(), 1);
  {
    EndToEnd window(EthernetLink::kControllerPort);
    window.form.Form1_Load({QStringLiteral("vkc-service"), QStringLiteral("/NoUSBDelay")});
    window.updateTo([&server] {
      return server.withController([](sim::Controller& c) { return c.device().bootloader().collectedText(); });
    });
  }
  ::unsetenv(kExtraSerialPortsVariable);
}

}  // namespace
}  // namespace vkc::test
