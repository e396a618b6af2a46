// The firmware update in the window: the path from "Browse" or the preset, "Update" in the
// communication cycle on a full or an update-only connection, the Help page of a flag error
// from the settings, a link broken by another part of the cycle, and the remote command.

#include <gtest/gtest.h>

#include "tests/firmware/window_fixture.h"

namespace vkc::test {
namespace {

using namespace std::chrono_literals;

TEST(FirmwareWindowStart, UpdateStaysDisabledWithoutAFile) {
  FirmwareWindow window;
  EXPECT_TRUE(window.control("textBox_BootloaderPath").text().isEmpty());
  EXPECT_FALSE(window.control("button_UpdateDevice").enabled());
  EXPECT_TRUE(window.control("button_LoadHex").enabled());
}

TEST(FirmwareWindowStart, ThePresetTakesADevelopmentFileFromTheSettings) {
  QTemporaryDir development;
  writeFile(development.filePath(QStringLiteral("appY.hex")), ":00000001FF\n");
  FirmwareWindow window(development.path());
  EXPECT_EQ(window.control("textBox_BootloaderPath").text(), development.filePath(QStringLiteral("appY.hex")));
  EXPECT_TRUE(window.control("button_UpdateDevice").enabled());

  // The dialog starts in the folder the preset searched last, then where the user last was.
  window.control("button_LoadHex").click();
  window.control("button_LoadHex").click();
  ASSERT_EQ(window.dialogs.fileRequests.size(), 2U);
  EXPECT_EQ(window.dialogs.fileRequests[0].initialDirectory, development.path());
  EXPECT_EQ(window.dialogs.fileRequests[1].initialDirectory, development.path());  // cancelled: nothing changes
}

TEST(FirmwareWindow, TheUserPicksAFileAndUpdatesTheController) {
  FirmwareWindow window;
  window.connect();
  const QString path = makeHexFile(window.dir.filePath(QStringLiteral("app.hex")), 5000);
  window.dialogs.files.push_back(path);
  window.control("button_LoadHex").click();
  ASSERT_EQ(window.dialogs.fileRequests.size(), 1U);
  const FileDialogRequest& request = window.dialogs.fileRequests[0];
  EXPECT_EQ(request.dialogName, QStringLiteral("openFileDialog_hex"));
  EXPECT_EQ(request.fileName, QStringLiteral("Firmware"));
  EXPECT_EQ(request.filter, QStringLiteral("HEX firmware file (*.hex)|*.hex"));
  EXPECT_EQ(window.control("textBox_BootloaderPath").text(), path);
  ASSERT_TRUE(window.control("button_UpdateDevice").enabled());
  window.control("button_LoadHex").click();
  EXPECT_TRUE(window.dialogs.fileRequests[1].initialDirectory.isEmpty());
  EXPECT_EQ(window.control("textBox_BootloaderPath").text(), path);  // cancelled

  window.control("button_UpdateDevice").click();
  EXPECT_TRUE(window.form.flags().gbButton_Bootloader);
  window.simLink.sent.clear();
  window.runUpdate();

  const QByteArray text = readFile(path);
  EXPECT_EQ(window.bootloader().collectedText(), linesWithoutEnds(text));
  ASSERT_EQ(window.dialogs.messages().size(), 1U);
  EXPECT_EQ(window.dialogs.messages()[0].caption, QStringLiteral("Bootloader"));
  EXPECT_EQ(window.control("label_BootloaderStatus").text(), QStringLiteral("Idle"));
  EXPECT_EQ(window.control("progressBar_Bootloader").value(), text.count('\n'));
  EXPECT_EQ(window.control("progressBar_Bootloader").maximum(), text.count('\n'));
  EXPECT_EQ(window.remote({QStringLiteral("Get Status")}), QStringLiteral("Successful|100|"));
  window.sim.advance(2000ms);
  EXPECT_EQ(window.sim.version(), 513);
}

TEST(FirmwareWindow, AnUpdateOnlyConnectionTakesTheSamePath) {
  FirmwareWindow window;
  window.sim.setVersion(505);
  window.connect(/*updateOnly=*/true);
  const QString path = makeHexFile(window.dir.filePath(QStringLiteral("app.hex")), 2000);
  window.dialogs.files.push_back(path);
  window.control("button_LoadHex").click();
  window.control("button_UpdateDevice").click();
  window.runUpdate();
  EXPECT_EQ(window.remote({QStringLiteral("Get Status")}), QStringLiteral("Successful|100|"));
  EXPECT_EQ(window.bootloader().collectedText(), linesWithoutEnds(readFile(path)));
  // Only the update and the device state talk to the controller.
  for (const TimedRequest& request : window.simLink.sent) {
    EXPECT_TRUE(request.payload.rfind("?B", 0) == 0 || request.payload == "?DS") << request.payload;
  }
  window.sim.advance(2000ms);
  EXPECT_EQ(window.sim.version(), 513);
}

TEST(FirmwareWindow, TheHelpButtonOpensThePageOfTheSettings) {
  FirmwareWindow window;
  window.connect();
  window.bootloader().settings().errorFlags = 0x20;
  window.control("textBox_BootloaderPath").setText(makeHexFile(window.dir.filePath(QStringLiteral("a.hex")), 300));
  window.control("button_UpdateDevice").setEnabled(true);
  for (const bool withPage : {true, false}) {
    if (!withPage) window.settings.remove(QLatin1String(FirmwareFeature::kHelpUrlKey));
    window.dialogs.clear();
    window.control("button_UpdateDevice").click();
    window.runUpdate();
    ASSERT_EQ(window.dialogs.messages().size(), 1U);
    const MessageBoxRequest& box = window.dialogs.messages()[0];
    EXPECT_TRUE(box.text.startsWith(QLatin1String("Firmware Update Error:\nThe Firmware Identification String")));
    EXPECT_EQ(box.buttons, withPage ? MessageButtons::OKHelp : MessageButtons::OK);
    EXPECT_EQ(box.helpUrl, withPage ? kHelpUrl : QString());
  }
}

TEST(FirmwareWindow, ALinkBrokenElsewhereInTheCycleEndsTheUpdateAndARetryStartsFromTheFile) {
  FirmwareWindow window;
  window.connect();
  const QString path = makeHexFile(window.dir.filePath(QStringLiteral("app.hex")), 20000);
  window.control("textBox_BootloaderPath").setText(path);
  window.control("button_UpdateDevice").setEnabled(true);
  // The device-state query at the end of the first cycle finds the controller gone, while the
  // download is under way.
  window.simLink.lose = [](const std::string& payload) { return payload == "?DS"; };
  window.control("button_UpdateDevice").click();
  window.form.CommunicationManagement();
  EXPECT_FALSE(window.form.flags().gbButton_Bootloader);
  EXPECT_FALSE(window.form.link().FTDI_Connected);
  EXPECT_TRUE(fileIsFree(path));
  EXPECT_EQ(window.remote({QStringLiteral("Get Status")}),
            QStringLiteral("Error|0|Firmware Update Error. Communication Timeout during downloading the hex file."));
  EXPECT_FALSE(window.simLink.payloadsStartingWith("?BS").empty());

  window.simLink.lose = {};
  window.connect();
  window.control("button_UpdateDevice").click();
  window.runUpdate();
  EXPECT_TRUE(window.remote({QStringLiteral("Get Status")}).startsWith(QLatin1String("Successful|100|")));
  EXPECT_EQ(window.bootloader().collectedText(), linesWithoutEnds(readFile(path)));
}

TEST(FirmwareWindow, TheRemoteStartShowsNoBoxes) {
  FirmwareWindow window;
  window.connect();
  const QString path = makeHexFile(window.dir.filePath(QStringLiteral("app.hex")), 1000);
  EXPECT_EQ(window.remote({QStringLiteral("Start"), path}), QStringLiteral("OK"));
  EXPECT_EQ(window.control("textBox_BootloaderPath").text(), path);
  window.runUpdate();
  EXPECT_TRUE(window.dialogs.messages().empty());
  EXPECT_EQ(window.remote({QStringLiteral("Get Status")}), QStringLiteral("Successful|100|"));
}

}  // namespace
}  // namespace vkc::test
