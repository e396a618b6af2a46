// The firmware update in the window: the path from "Browse" or the preset, "Update" in the
// communication cycle on a full or an update-only connection, the Help page of a flag error
// from the settings, a link broken by another part of the cycle, and the remote command.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "tests/firmware/window_fixture.h"

namespace vkc::test {
namespace {

using namespace std::chrono_literals;

// FirmwareWindow gets no directory here, so PreparedSettings leaves the development directory key
// unwritten and the window comes up with an empty path box.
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
  // Usable once a controller is connected.
  EXPECT_FALSE(window.control("button_UpdateDevice").enabled());
  window.connect(/*updateOnly=*/true);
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
  // Neither another file nor a second start while it runs.
  EXPECT_FALSE(window.control("button_UpdateDevice").enabled());
  EXPECT_FALSE(window.control("button_LoadHex").enabled());
  window.form.CommunicationManagement();
  EXPECT_FALSE(window.control("button_UpdateDevice").enabled());
  EXPECT_FALSE(window.control("button_LoadHex").enabled());
  window.simLink.sent.clear();
  window.runUpdate();

  const QByteArray text = readFile(path);
  EXPECT_EQ(window.bootloader().collectedText(), linesWithoutEnds(text));
  ASSERT_EQ(window.dialogs.messages().size(), 1U);
  EXPECT_EQ(window.dialogs.messages()[0].caption, QStringLiteral("Bootloader"));
  EXPECT_TRUE(window.control("label_BootloaderStatus").text().startsWith(QLatin1String("Updated at ")));
  EXPECT_EQ(window.control("progressBar_Bootloader").value(), text.count('\n'));
  EXPECT_EQ(window.control("progressBar_Bootloader").maximum(), text.count('\n'));
  EXPECT_EQ(window.remote({QStringLiteral("Get Status")}), QStringLiteral("Successful|100|"));
  window.sim.advance(2000ms);
  EXPECT_EQ(window.sim.version(), 513);
  // Back with the new firmware: the status names it, and keeps saying so.
  window.connect();
  for (int i = 0; i < 3; ++i) window.form.CommunicationManagement();
  const QString outcome = window.control("label_BootloaderStatus").text();
  EXPECT_TRUE(outcome.startsWith(QLatin1String("Updated to 5.13 at "))) << outcome.toStdString();
  EXPECT_TRUE(window.control("button_UpdateDevice").enabled());
  EXPECT_TRUE(window.control("button_LoadHex").enabled());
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
  // Back with the new firmware: the status names it, and keeps saying so.
  window.connect();
  for (int i = 0; i < 3; ++i) window.form.CommunicationManagement();
  const QString outcome = window.control("label_BootloaderStatus").text();
  EXPECT_TRUE(outcome.startsWith(QLatin1String("Updated to 5.13 at "))) << outcome.toStdString();
}

TEST(FirmwareWindow, TheHelpButtonOpensThePageOfTheSettings) {
  FirmwareWindow window;
  window.connect();
  // The simulated bootloader will report this flag, so the update ends in the error box whose
  // buttons and help page are checked below.
  window.bootloader().settings().errorFlags = 0x20;
  window.control("textBox_BootloaderPath").setText(makeHexFile(window.dir.filePath(QStringLiteral("a.hex")), 300));
  // The path was put into the box without the file dialog, so the button is enabled by hand
  // instead of relying on the Browse path.
  window.control("button_UpdateDevice").setEnabled(true);
  // The pass with the page has to come first, since the key removed for the second pass is not put
  // back.
  for (const bool withPage : {true, false}) {
    // The key goes away while the window is already open. The second box must follow suit, so the
    // address may not be kept from construction.
    if (!withPage) window.settings.remove(QLatin1String(FirmwareFeature::kHelpUrlKey));
    // Each pass expects exactly one box, so the box of the pass before must be gone.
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
  // A single cycle is run on purpose: it has to contain both the start of the download and the
  // lost query. The link records the lost request but does not pass it on, so no answer ever
  // becomes due.
  window.form.CommunicationManagement();
  EXPECT_FALSE(window.form.flags().gbButton_Bootloader);
  EXPECT_FALSE(window.form.link().FTDI_Connected);
  // A failed update must also let go of the hex file, or the user could not rebuild or replace it
  // before trying again.
  EXPECT_TRUE(fileIsFree(path));
  EXPECT_EQ(window.remote({QStringLiteral("Get Status")}),
            QStringLiteral("Error|0|Firmware Update Error. Communication Timeout during downloading the hex file."));
  // Proves that the break came after download lines had gone out, and not before the download
  // began.
  EXPECT_FALSE(window.simLink.payloadsStartingWith("?BS").empty());

  window.simLink.lose = {};
  // The failure cleared FTDI_Connected, so the link state has to be set up again before a retry.
  // The path and the enabled button are left as the failed run left them.
  window.connect();
  window.control("button_UpdateDevice").click();
  window.runUpdate();
  EXPECT_TRUE(window.remote({QStringLiteral("Get Status")}).startsWith(QLatin1String("Successful|100|")));
  // Equality with the whole file shows that the lines sent before the break are neither kept in
  // front of the new text nor skipped in the retry.
  EXPECT_EQ(window.bootloader().collectedText(), linesWithoutEnds(readFile(path)));
}

TEST(FirmwareWindow, TheRemoteStartShowsNoBoxes) {
  FirmwareWindow window;
  window.connect();
  const QString path = makeHexFile(window.dir.filePath(QStringLiteral("app.hex")), 1000);
  // The remote start answers at once and leaves the work to the cycle, as the button does. It also
  // puts its path into the text box, so window and program show the same file.
  EXPECT_EQ(window.remote({QStringLiteral("Start"), path}), QStringLiteral("OK"));
  EXPECT_EQ(window.control("textBox_BootloaderPath").text(), path);
  window.runUpdate();
  EXPECT_TRUE(window.dialogs.messages().empty());
  EXPECT_EQ(window.remote({QStringLiteral("Get Status")}), QStringLiteral("Successful|100|"));
}

// Cycles until the download is under way (some lines sent, the file not yet at its end).
void runUntilDownloading(FirmwareWindow& window) {
  // Download payloads of an earlier run would otherwise end the loop before its first cycle.
  window.simLink.sent.clear();
  for (int i = 0; i < 1000 && window.simLink.payloadsStartingWith("?BS").empty(); ++i) {
    window.form.CommunicationManagement();
  }
  // A failing ASSERT leaves this helper but not the test that called it, so the caller carries on
  // after a failure here.
  ASSERT_FALSE(window.simLink.payloadsStartingWith("?BS").empty());
  ASSERT_TRUE(window.form.flags().gbButton_Bootloader);
}

TEST(FirmwareWindow, AStartForgetsTheLastOutcomeAtOnceAndAStartWhileOneRunsIsRefused) {
  FirmwareWindow window;
  window.connect();
  const QString first = makeHexFile(window.dir.filePath(QStringLiteral("first.hex")), 20000, 1);
  const QString second = makeHexFile(window.dir.filePath(QStringLiteral("second.hex")), 20000, 2);
  const QString start = QStringLiteral("Start");
  const QString status = QStringLiteral("Get Status");
  // One run that fails, one that succeeds: neither outcome may be read as the next run's.
  window.bootloader().settings().errorFlags = 0x20;
  ASSERT_EQ(window.remote({start, first}), QStringLiteral("OK"));
  window.runUpdate();
  ASSERT_TRUE(window.remote({status}).startsWith(QLatin1String("Error|0|Firmware Update Error:")));
  EXPECT_EQ(window.remote({start, first}), QStringLiteral("OK"));
  EXPECT_EQ(window.remote({status}), QStringLiteral("Running|0|"));
  window.bootloader().settings().errorFlags = 0;
  window.runUpdate();
  ASSERT_EQ(window.remote({status}), QStringLiteral("Successful|100|"));
  // While the controller still installs the last update and reboots, nothing is connected: a
  // start would update whichever controller connects next.
  EXPECT_EQ(window.remote({start, second}), QStringLiteral("SeSo Exception: no controller is connected"));
  EXPECT_EQ(window.remote({status}), QStringLiteral("Successful|100|"));
  // The controller is back with its new firmware, and the tool connected to it again.
  window.sim.advance(std::chrono::seconds(5));
  window.connect();
  EXPECT_EQ(window.remote({start, second}), QStringLiteral("OK"));
  EXPECT_EQ(window.remote({status}), QStringLiteral("Running|0|"));

  runUntilDownloading(window);
  const QString running = window.remote({status});
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 0) {
      EXPECT_EQ(window.remote({start, first}), QStringLiteral("SeSo Exception: an update is already running"));
    } else {
      window.control("button_UpdateDevice").click();
    }
    EXPECT_EQ(window.control("textBox_BootloaderPath").text(), second);
    EXPECT_EQ(window.remote({status}), running);
  }
  window.runUpdate();
  EXPECT_EQ(window.remote({status}), QStringLiteral("Successful|100|"));
  EXPECT_EQ(window.bootloader().collectedText(), linesWithoutEnds(readFile(second)));
  // The request was served once: nothing queued behind it starts again.
  window.simLink.sent.clear();
  for (int i = 0; i < 5; ++i) window.form.CommunicationManagement();
  EXPECT_TRUE(window.simLink.payloadsStartingWith("?B").empty());
}

TEST(FirmwareWindow, CancelStopsTheUpdateBeforeTheBootCommandOnly) {
  FirmwareWindow window;
  window.connect();
  const QString path = makeHexFile(window.dir.filePath(QStringLiteral("app.hex")), 20000);
  window.control("textBox_BootloaderPath").setText(path);
  window.control("button_UpdateDevice").setEnabled(true);
  Control& cancel = window.control("button_BootloaderCancel");
  const QString cancelCommand = QStringLiteral("Cancel");
  EXPECT_FALSE(cancel.enabled());
  EXPECT_EQ(window.remote({cancelCommand}), QStringLiteral("SeSo Exception: no update is running"));

  struct Case {
    const char* name;
    bool remote;
  };
  for (const Case& c : {Case{"window", false}, Case{"remote", true}}) {
    SCOPED_TRACE(c.name);
    window.dialogs.clear();
    window.simLink.sent.clear();
    window.control("button_UpdateDevice").click();
    EXPECT_TRUE(cancel.enabled());
    runUntilDownloading(window);
    EXPECT_TRUE(cancel.enabled());
    if (c.remote) {
      EXPECT_EQ(window.remote({cancelCommand}), QStringLiteral("OK"));
    } else {
      cancel.click();
    }
    EXPECT_FALSE(window.form.flags().gbButton_Bootloader);
    EXPECT_FALSE(cancel.enabled());
    EXPECT_TRUE(fileIsFree(path));
    EXPECT_EQ(window.remote({QStringLiteral("Get Status")}),
              QStringLiteral("Error|0|Firmware Update Error. The update was cancelled. The controller keeps its running "
                             "firmware, but its update memory is incomplete.. Please 'Reset TEC' to leave the "
                             "bootloader."));
    // Nothing more goes to the bootloader, and the controller never hears the boot command.
    const std::size_t sent = window.simLink.payloadsStartingWith("?B").size();
    for (int i = 0; i < 20; ++i) window.form.CommunicationManagement();
    EXPECT_EQ(window.simLink.payloadsStartingWith("?B").size(), sent);
    EXPECT_TRUE(window.simLink.payloadsStartingWith("?BC00000004").empty());
    EXPECT_FALSE(window.bootloader().bootAccepted());
    EXPECT_TRUE(window.control("label_BootloaderStatus").text().startsWith(QLatin1String("Cancelled at ")));
    // The window's cancel is told in a box; a program reads the status instead.
    ASSERT_EQ(window.dialogs.messages().size(), c.remote ? 0U : 1U);
    if (!c.remote) {
      EXPECT_TRUE(window.dialogs.messages()[0].text.contains(QLatin1String("update memory is incomplete")));
    }
  }
  window.sim.advance(std::chrono::seconds(5));
  EXPECT_EQ(window.sim.version(), 512);

  // After the boot command the controller installs on its own: nothing to cancel.
  window.control("button_UpdateDevice").click();
  window.runUpdate();
  EXPECT_TRUE(window.bootloader().bootAccepted());
  EXPECT_FALSE(cancel.enabled());
  EXPECT_EQ(window.remote({cancelCommand}),
            QStringLiteral("SeSo Exception: the boot command has been sent, the update can no longer be cancelled"));
  EXPECT_EQ(window.remote({QStringLiteral("Get Status")}), QStringLiteral("Successful|100|"));
}

// The window's own timer drives the download: its cycles follow each other without a pause of
// the timer, and between two of them the event loop serves whatever waits (a repaint of the
// progress, a remote client's bytes), here a call posted from inside each download cycle.
TEST(FirmwareWindow, TheTimerRunsTheDownloadWithoutPausesAndTheEventLoopRunsBetweenItsCycles) {
  FirmwareWindow window;
  window.connect();
  const QString path = makeHexFile(window.dir.filePath(QStringLiteral("app.hex")), 20000);
  window.control("textBox_BootloaderPath").setText(path);
  window.control("button_UpdateDevice").setEnabled(true);
  window.control("button_UpdateDevice").click();
  runUntilDownloading(window);
  Control& timer = window.control("timer_com");
  EXPECT_EQ(timer.value(), 0);

  QObject context;
  QEventLoop loop;
  int downloadCycles = 0, posted = 0, served = 0, cyclesWithACallWaiting = 0;
  window.form.cycleSlots().add(CycleSlot::SeSoTCP_Run, [&] {
    if (!window.form.flags().gbButton_Bootloader) return loop.quit();
    ++downloadCycles;
    if (served < posted) ++cyclesWithACallWaiting;
    ++posted;
    QMetaObject::invokeMethod(&context, [&] { ++served; }, Qt::QueuedConnection);
  });
  // Only a hang ends here.
  QTimer::singleShot(std::chrono::minutes(2), &loop, [&loop] { loop.exit(1); });
  timer.setEnabled(true);
  ASSERT_EQ(loop.exec(), 0);
  timer.setEnabled(false);

  EXPECT_EQ(window.bootloader().collectedText(), linesWithoutEnds(readFile(path)));
  EXPECT_EQ(window.remote({QStringLiteral("Get Status")}), QStringLiteral("Successful|100|"));
  EXPECT_GT(downloadCycles, 5);
  EXPECT_EQ(cyclesWithACallWaiting, 0);
}

}  // namespace
}  // namespace vkc::test
