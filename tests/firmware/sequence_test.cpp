// The bootloader sequence against the in-process simulated controller: a real hex file goes
// through, errors end the sequence where they appear with the file closed, and a broken link
// leaves it ready to start again from the file.

#include <algorithm>
#include <cmath>

#include "firmware/bootloader_remote.h"
#include "link/connection_manager.h"
#include "link/frame_codec.h"
#include "tests/firmware/sequence_fixture.h"

namespace vkc::test {
namespace {

using State = BootloaderSequence::State;
using namespace std::chrono_literals;

// Runs whole updates against the simulated controller and compares three views of each: the
// requests on the link, the text the controller collected, and what the sequence shows in its
// controls, message boxes and remote status. start() enters the path and requests the update, then
// runUpdate() gives the sequence one turn a cycle until gbButton_Bootloader drops. Faults are set
// on the controller or the link beforehand and stay until changed. A test that runs several
// updates therefore clears the recorded boxes and requests between them and calls reconnect() once
// a link was lost.
const QString kCannotOpen = QStringLiteral("Firmware Update Error\nCannot open the chosen file.");
const QString kDownloadTimeout =
    QStringLiteral("Firmware Update Error\nCommunication Timeout during downloading the hex file.");

TEST_F(SequenceFixture, UpdatesTheControllerWithAnObjcopyFile) {
  const QString path = hexFile("app.hex", 3000);
  ASSERT_FALSE(path.isEmpty());
  QStringList statusTexts;
  std::vector<ProgressStyle> styles{progressBar.progressStyle()};
  QObject::connect(&statusLabel, &Control::changed, [&] {
    if (statusTexts.isEmpty() || statusTexts.back() != statusLabel.text()) statusTexts << statusLabel.text();
  });
  QObject::connect(&progressBar, &Control::changed, [&] {
    if (styles.empty() || styles.back() != progressBar.progressStyle()) styles.push_back(progressBar.progressStyle());
  });
  timer().setEnabled(false);  // as inside a cycle
  start(path);
  runUpdate();

  const QByteArray text = readFile(path);
  EXPECT_EQ(bootloader().collectedText(), linesWithoutEnds(text));
  EXPECT_EQ(statusTexts, QStringList({"Activate bootloader...", "Clearing update memory...", "Downloading hex file...",
                                      "Verify downloaded application...", "Updated at 13:54 (the controller restarts)"}));
  EXPECT_EQ(styles, std::vector<ProgressStyle>({ProgressStyle::Continuous, ProgressStyle::Marquee,
                                                ProgressStyle::Continuous, ProgressStyle::Marquee,
                                                ProgressStyle::Continuous}));
  EXPECT_EQ(progressBar.maximum(), text.count('\n'));
  EXPECT_EQ(progressBar.value(), progressBar.maximum());

  // Only the clear runs with the long time-out; the clear takes longer than the normal one.
  ASSERT_GT(bootloader().settings().clearTime, 3000ms);
  for (const TimedRequest& request : simLink.sent) {
    EXPECT_EQ(request.timeoutMs, request.payload == "?BC00000002" ? 32000U : 3000U) << request.payload;
    EXPECT_EQ(request.start, '%');
  }
  const std::vector<std::string> commands = simLink.payloadsStartingWith("?BC");
  EXPECT_EQ(commands.front(), "?BC00000001");
  EXPECT_EQ(commands.back(), "?BC00000004");
  EXPECT_EQ(simLink.payloadsStartingWith("?BS").size(), static_cast<std::size_t>((text.count('\n') + 9) / 10));

  ASSERT_EQ(dialogs.messages().size(), 1U);
  const MessageBoxRequest& box = dialogs.messages()[0];
  EXPECT_TRUE(box.text.startsWith(QLatin1String("New firmware successfully downloaded and verified.\n")));
  EXPECT_TRUE(box.text.endsWith(QLatin1String("This takes up to 60s.\n\n!!! DO NOT INTERRUPT POWER !!!")));
  EXPECT_EQ(box.caption, QStringLiteral("Bootloader"));
  EXPECT_EQ(box.icon, MessageIcon::Information);

  EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Successful);
  EXPECT_TRUE(sequence.BootloaderSeSoTcpErrorText().isEmpty());
  EXPECT_EQ(sequence.state(), State::OpenFile);
  EXPECT_TRUE(fileIsFree(path));
  EXPECT_EQ(timer().value(), 0);  // the download's: no pause between its cycles
  EXPECT_FALSE(timer().enabled());  // the cycle re-arms it, not the sequence

  // The controller installs, reboots and comes back with the new version.
  EXPECT_EQ(sim.version(), 512);
  sim.advance(2000ms);
  EXPECT_EQ(sim.version(), 513);
}

TEST_F(SequenceFixture, CrLfAndLfFilesGiveTheSamePayloads) {
  const QString crlf = hexFile("crlf.hex", 1000);
  const QByteArray text = readFile(crlf);
  // Without CR LF in the objcopy output the replacement below would change nothing, and the
  // comparison would hold for two identical files.
  ASSERT_TRUE(text.contains("\r\n"));
  const QString lf = dir.filePath(QStringLiteral("lf.hex"));
  writeFile(lf, QByteArray(text).replace("\r\n", "\n"));

  std::vector<std::vector<std::string>> payloads;
  for (const QString& path : {crlf, lf}) {
    simLink.sent.clear();
    start(path);
    runUpdate();
    EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Successful) << path.toStdString();
    payloads.push_back(simLink.payloadsStartingWith("?BS"));
    sim.advance(2000ms);  // back from installing
  }
  EXPECT_EQ(payloads[0], payloads[1]);
  // Two empty lists would be equal too, so the test also asks for at least one payload.
  EXPECT_FALSE(payloads[0].empty());
}

// An empty file opens like any other, so activation and clear still go out. With no line to send
// the sequence moves on to the verification, and the error comes from the controller's flags
// rather than from a check of the file.
TEST_F(SequenceFixture, AnEmptyFileLeavesTheVerdictToTheController) {
  const QString path = dir.filePath(QStringLiteral("empty.hex"));
  writeFile(path, {});
  start(path);
  runUpdate();
  EXPECT_EQ(simLink.payloadsStartingWith("?BC00000002").size(), 1U);
  EXPECT_TRUE(simLink.payloadsStartingWith("?BS").empty());
  EXPECT_EQ(progressBar.maximum(), 0);
  // No end record: the controller reports a CRC error.
  EXPECT_TRUE(sequence.BootloaderSeSoTcpErrorText().startsWith(QLatin1String("Firmware Update Error:\nCRC error")));
  EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Error);
}

TEST_F(SequenceFixture, AFileThatCannotBeOpenedSendsNothing) {
  const QString locked = hexFile("locked.hex", 100);
  const int holder = ::open(QFile::encodeName(locked).constData(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  for (const QString& path : {dir.filePath(QStringLiteral("missing.hex")), locked, dir.path()}) {
    dialogs.clear();
    simLink.sent.clear();
    start(path);
    runUpdate();
    EXPECT_TRUE(simLink.sent.empty()) << path.toStdString();
    EXPECT_FALSE(gbButton_Bootloader);
    EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Error);
    EXPECT_EQ(sequence.BootloaderSeSoTcpErrorText(), kCannotOpen);
    EXPECT_EQ(statusLabel.text(), QStringLiteral("Failed at 13:54: Cannot open the chosen file."));
    EXPECT_EQ(timer().value(), ConnectionManager::kEthernetCycleMs);  // the fixture's link
    ASSERT_EQ(dialogs.messages().size(), 1U);
    EXPECT_EQ(dialogs.messages()[0].text, kCannotOpen);
    EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Bootloader Error"));
    EXPECT_EQ(dialogs.messages()[0].buttons, MessageButtons::OK);
    EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
  }
  ::close(holder);
}

TEST_F(SequenceFixture, FlagErrorsEndTheSequenceWhereTheyAppear) {
  struct Case {
    std::uint32_t flags;
    sim::BootloaderErrorStage stage;
    const char* message;
    bool cleared;        // the clear command was sent
    int payloadsSent;    // -1: all
  };
  const Case cases[] = {
      {0x20, sim::BootloaderErrorStage::Activate, "The Firmware Identification String does not match.", false, 0},
      {0x40, sim::BootloaderErrorStage::Clear, "This firmware is not made for this firmware branch.", true, 0},
      {0x10, sim::BootloaderErrorStage::Download, "CRC error detected in the downloaded file.", true, 1},
      {0x18, sim::BootloaderErrorStage::Verify, "CRC error detected in the downloaded file.", true, -1},
      {0x8, sim::BootloaderErrorStage::Verify, "Unspecified error: Click on the 'Help' button", true, -1},
      {0x1000, sim::BootloaderErrorStage::Verify, "Feature Firmware Update Limit reached. The downloaded file "
       "contains a too new firmware.", true, -1},
  };
  const QString path = hexFile("app.hex", 2000);
  const std::size_t allPayloads = static_cast<std::size_t>((readFile(path).count('\n') + 9) / 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    bootloader().settings().errorFlags = c.flags;
    bootloader().settings().errorStage = c.stage;
    dialogs.clear();
    simLink.sent.clear();
    start(path);
    runUpdate();

    const QString text = sequence.BootloaderSeSoTcpErrorText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Firmware Update Error:\n") + QLatin1String(c.message)));
    const qsizetype flagsAt = text.lastIndexOf(QLatin1String("\nFlags: 0x"));
    ASSERT_GT(flagsAt, 0);
    bool ok = false;
    const std::uint32_t reported = text.mid(flagsAt + 10).toUInt(&ok, 16);
    EXPECT_TRUE(ok);
    EXPECT_EQ(reported & c.flags, c.flags);
    EXPECT_EQ(simLink.payloadsStartingWith("?BC00000002").size(), c.cleared ? 1U : 0U);
    EXPECT_EQ(simLink.payloadsStartingWith("?BS").size(), c.payloadsSent < 0 ? allPayloads : std::size_t(c.payloadsSent));
    EXPECT_TRUE(simLink.payloadsStartingWith("?BC00000004").empty());

    ASSERT_EQ(dialogs.messages().size(), 1U);
    const MessageBoxRequest& box = dialogs.messages()[0];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, QStringLiteral("Bootloader Error"));
    EXPECT_EQ(box.buttons, MessageButtons::OKHelp);
    EXPECT_EQ(box.helpUrl, kHelpUrl);
    EXPECT_EQ(box.icon, MessageIcon::Error);

    EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Error);
    EXPECT_EQ(sequence.state(), State::OpenFile);
    EXPECT_EQ(progressBar.value(), 0);
    EXPECT_EQ(progressBar.progressStyle(), ProgressStyle::Continuous);
    EXPECT_EQ(timer().value(), ConnectionManager::kEthernetCycleMs);  // the fixture's link
    EXPECT_TRUE(fileIsFree(path));
    EXPECT_TRUE(link.FTDI_Connected);  // the controller answered: the link stays
    // The outcome stays in the status, in one line, until the next start.
    sequence.BootloaderRun();
    const QString status = statusLabel.text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Failed at 13:54: ") + QLatin1String(c.message))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Flags: 0x"))) << status.toStdString();
    EXPECT_FALSE(status.contains(QLatin1Char('\n')));
  }
}

TEST_F(SequenceFixture, TheOutcomeStaysWithItsTimeAndTheVersionOnceTheControllerIsBack) {
  const QString path = hexFile("app.hex", 2000);
  sequence.controllerBack(QStringLiteral("5.12"));  // no update yet: nothing to say
  sequence.BootloaderRun();
  EXPECT_EQ(statusLabel.text(), QStringLiteral("Idle"));

  start(path);
  runUpdate();
  clock = QTime(14, 30);  // later cycles do not change when it ended
  for (int i = 0; i < 3; ++i) sequence.BootloaderRun();
  EXPECT_EQ(statusLabel.text(), QStringLiteral("Updated at 13:54 (the controller restarts)"));
  sequence.controllerBack(QStringLiteral("5.13"));
  sequence.BootloaderRun();
  EXPECT_EQ(statusLabel.text(), QStringLiteral("Updated to 5.13 at 13:54"));

  // The next run starts with a clean slate: neither the earlier success nor its version.
  sim.advance(std::chrono::seconds(5));  // back from installing
  start(path);
  stepUntil(State::DownloadLines);
  sequence.BootloaderExec();
  EXPECT_EQ(statusLabel.text(), QStringLiteral("Downloading hex file..."));
  EXPECT_EQ(sequence.cancel(/*inABox=*/false), BootloaderSequence::CancelResult::Cancelled);
  EXPECT_EQ(statusLabel.text(), QStringLiteral("Cancelled at 14:30"));
  sequence.controllerBack(QStringLiteral("5.13"));
  sequence.BootloaderRun();
  EXPECT_EQ(statusLabel.text(), QStringLiteral("Cancelled at 14:30"));
}

// An update that ends early while the controller stays connected leaves the cycle at the pace
// the selected link runs at, not at the 1 ms of the download nor at USB's waiting time on Ethernet.
TEST_F(SequenceFixture, AnErrorOrCancelGivesTheCycleTheSelectedLinksInterval) {
  struct Case {
    const char* name;
    bool ethernet;
    bool noUsbDelay;
    bool cancel;  // else the controller refuses a payload
    int interval;
  };
  const Case cases[] = {
      {"Ethernet, error", true, false, false, ConnectionManager::kEthernetCycleMs},
      {"Ethernet, cancel", true, false, true, ConnectionManager::kEthernetCycleMs},
      {"USB, error", false, false, false, 2000},
      {"USB, cancel", false, false, true, 2000},
      {"USB without delays, error", false, true, false, 1},
  };
  const QString path = hexFile("app.hex", 2000);
  // The same controller behind either link.
  requests.setUsbLink(&simLink);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.ConETH = c.ethernet;
    link.SeSoTCP_NoUSBDelay = c.noUsbDelay;
    bootloader().settings().errorFlags = c.cancel ? 0 : 0x10;
    bootloader().settings().errorStage = sim::BootloaderErrorStage::Download;
    start(path);
    stepUntil(State::DownloadLines);
    ASSERT_EQ(timer().value(), 0);  // no pause between the download's cycles
    if (c.cancel) {
      EXPECT_EQ(sequence.cancel(/*inABox=*/false), BootloaderSequence::CancelResult::Cancelled);
    } else {
      runUpdate();
    }
    EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Error);
    EXPECT_TRUE(link.gbServiceComOK);
    EXPECT_EQ(timer().value(), c.interval);
  }
}

// Asked for on a connection that is lost before the update began: it must not begin on the
// controller that connects next.
TEST_F(SequenceFixture, AnUpdateAskedForOnALostConnectionNeverBegins) {
  const QString path = hexFile("app.hex", 500);
  start(path);
  link.gbServiceComOK = false;
  link.gbBootloaderComOK = false;
  sequence.linkLost();
  EXPECT_FALSE(gbButton_Bootloader);
  EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Error);
  EXPECT_TRUE(sequence.BootloaderSeSoTcpErrorText().contains(QStringLiteral("the connection was lost")))
      << sequence.BootloaderSeSoTcpErrorText().toStdString();
  EXPECT_FALSE(sequence.connectionStands());
  reconnect();
  runUpdate();
  EXPECT_TRUE(simLink.sent.empty());

  // The remote start is refused while nothing is connected, and raises nothing.
  link.gbServiceComOK = false;
  link.gbBootloaderComOK = false;
  EXPECT_EQ(TCPIF_Bootloader(sequence, progressBar, {QStringLiteral("Start"), path}),
            QStringLiteral("SeSo Exception: no controller is connected"));
  EXPECT_FALSE(gbButton_Bootloader);
}

// The same word takes two paths. As the answer to a command it cannot be told from the failure
// value -1, so the report has the general heading and no flag word. As the answer to a payload it
// is read as flags, where the CRC bit 0x10 comes first.
TEST_F(SequenceFixture, AllBitsSetAnsweredToACommandAndToAPayload) {
  const QString path = hexFile("app.hex", 500);
  bootloader().settings().errorFlags = 0xFFFFFFFF;

  // To a command the word reads as -1, a failed command; the link stays all the same.
  bootloader().settings().errorStage = sim::BootloaderErrorStage::Activate;
  start(path);
  runUpdate();
  EXPECT_EQ(sequence.BootloaderSeSoTcpErrorText(), QStringLiteral("Firmware Update Error\nCom error during activation."));
  // The activation is neither repeated nor followed by another request.
  EXPECT_EQ(simLink.sent.size(), 1U);
  EXPECT_TRUE(link.FTDI_Connected);
  EXPECT_EQ(simLink.closeCount, 0);

  bootloader().settings().errorStage = sim::BootloaderErrorStage::Download;
  simLink.sent.clear();
  start(path);
  runUpdate();
  const QString text = sequence.BootloaderSeSoTcpErrorText();
  EXPECT_TRUE(text.startsWith(QLatin1String("Firmware Update Error:\nCRC error detected")));
  EXPECT_TRUE(text.endsWith(QLatin1String("\nFlags: 0xFFFFFFFF")));
  EXPECT_EQ(simLink.payloadsStartingWith("?BS").size(), 1U);
  EXPECT_TRUE(link.FTDI_Connected);
}

TEST_F(SequenceFixture, ALinkLostDuringTheDownloadThenARetryFromTheFile) {
  const QString path = hexFile("app.hex", 4000);
  int payloads = 0;
  // The count rises only for download payloads, because the prefix is tested first. Five get
  // through; the sixth and all later ones are lost until the function is replaced.
  simLink.lose = [&payloads](const std::string& payload) { return payload.rfind("?BS", 0) == 0 && ++payloads > 5; };
  start(path);
  runUpdate();
  EXPECT_EQ(sequence.BootloaderSeSoTcpErrorText(), kDownloadTimeout);
  EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Error);
  EXPECT_FALSE(link.FTDI_Connected);
  // The lost answer closes the link exactly once, even though the sequence also hears of the loss
  // through the error observer.
  EXPECT_EQ(simLink.closeCount, 1);
  EXPECT_TRUE(fileIsFree(path));
  EXPECT_EQ(progressBar.value(), 0);
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text, kDownloadTimeout);

  // The counter is already past five, so the loss has to be switched off or the first payload of
  // the retry would vanish too.
  simLink.lose = {};
  simLink.sent.clear();
  reconnect();
  start(path);
  runUpdate();
  EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Successful);
  EXPECT_EQ(bootloader().collectedText(), linesWithoutEnds(readFile(path)));
  // A retry does not resume at the sixth payload. It activates again and sends the file from its
  // start, and the collected text matches the whole file without leftovers from the first try.
  EXPECT_EQ(simLink.payloadsStartingWith("?BC").front(), "?BC00000001");
}

TEST_F(SequenceFixture, ALinkBrokenByAnotherRequestEndsTheUpdateInEveryWaitingState) {
  struct Case {
    State state;
    const char* text;
  };
  const Case cases[] = {
      {State::AwaitActivation, "Com error during waiting for activation."},
      {State::AwaitMemoryCleared, "Com error during clear memory."},
      {State::DownloadLines, "Communication Timeout during downloading the hex file."},
      {State::AwaitVerification, "Com error during checking the update memory."},
  };
  const QString path = hexFile("app.hex", 2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dialogs.clear();
    // The round before ended with a broken link, and the next start needs one that stands.
    reconnect();
    start(path);
    stepUntil(c.state);
    if (c.state == State::DownloadLines) {
      // A few more steps take the download past its beginning, so the break falls while the file
      // is open and partly read.
      for (int i = 0; i < 3; ++i) sequence.BootloaderExec();
    }
    // stepUntil also returns when its steps run out or the update ends early, so the state is
    // confirmed before the link is broken.
    ASSERT_EQ(sequence.state(), c.state);
    // The fixture's observer passes this call straight to linkLost(). The checks below run without
    // another cycle, so the update has to be ended and its file closed inside the call.
    requests.CommError();  // the cyclic read, say, found the controller gone
    EXPECT_FALSE(gbButton_Bootloader);
    EXPECT_EQ(sequence.state(), State::OpenFile);
    EXPECT_FALSE(sequence.fileOpen());
    EXPECT_TRUE(fileIsFree(path));
    EXPECT_EQ(sequence.BootloaderSeSoTcpErrorText(), QStringLiteral("Firmware Update Error\n") + QLatin1String(c.text));
    // The broken link must be reported once, not once by the observer and again by the sequence.
    EXPECT_EQ(dialogs.messages().size(), 1U);
  }
  // Without an update under way a broken link is none of the update's business.
  dialogs.clear();
  reconnect();
  requests.CommError();
  EXPECT_TRUE(dialogs.messages().empty());

  // A full update after four broken ones shows that no half-read line or old controller state
  // carries over.
  reconnect();
  start(path);
  runUpdate();
  EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Successful);
  EXPECT_EQ(bootloader().collectedText(), linesWithoutEnds(readFile(path)));
}

// With service communication disabled each request has to start with '#' instead of the '%' seen
// in the ordinary update, and the update must still go through.
TEST_F(SequenceFixture, ControlFramesWhileServiceCommunicationIsDisabled) {
  link.serviceComDisabled = true;
  start(hexFile("app.hex", 300));
  runUpdate();
  EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Successful);
  for (const TimedRequest& request : simLink.sent) EXPECT_EQ(request.start, '#') << request.payload;
}

// Over USB the tool sends a request again, with the same sequence number, when its answer
// comes back damaged. Wherever the damage falls, the update either succeeds with the file's
// exact image in the controller or ends in an error: never "Successful" with another image.
TEST_F(SequenceFixture, ALossyUsbLinkNeverReportsSuccessForAWrongImage) {
  link.ConETH = false;
  // The same simulated link moves from the Ethernet slot to the USB slot, so that requests take
  // the path that repeats after a damaged answer.
  requests.setEthernetLink(nullptr);
  requests.setUsbLink(&simLink);
  // A short clear is enough here, since this test is about repeated payloads and not about
  // time-outs.
  bootloader().settings().clearTime = 50ms;
  const QString path = hexFile("app.hex", 6000);
  const std::string image = linesWithoutEnds(readFile(path));
  int successes = 0;
  for (const unsigned every : {2U, 3U, 5U, 7U, 11U}) {
    SCOPED_TRACE(every);
    sim.faults().badCrcEveryNth = every;
    // An earlier round may have ended in an error that dropped the link.
    reconnect();
    simLink.sent.clear();
    start(path);
    runUpdate();
    // The damage hit payloads, which went out twice in a row.
    const std::vector<std::string> payloads = simLink.payloadsStartingWith("?BS");
    // Records carry their own addresses, so neighbouring payloads of this file differ and two
    // equal ones in a row can only be a repeat. Without one, the round would not have tested the
    // resend.
    EXPECT_NE(std::adjacent_find(payloads.begin(), payloads.end()), payloads.end());
    if (sequence.BootloaderSeSoTcpStatus() == BootloaderSeSoTcpStatuses::Successful) {
      ++successes;
      EXPECT_EQ(bootloader().collectedText(), image);
    } else {
      EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Error);
    }
    // The damage is switched off before the clock moves on, and each round sets its own interval
    // again.
    sim.faults().badCrcEveryNth = 0;
    sim.advance(5s);  // past a reboot into the new firmware
  }
  // If every round ended in an error, the image comparison would not have run at all.
  EXPECT_GT(successes, 0);
}

TEST_F(SequenceFixture, RemoteStartAndStatus) {
  auto remote = [this](const QStringList& fields) { return TCPIF_Bootloader(sequence, progressBar, fields); };
  EXPECT_EQ(remote({QStringLiteral("Get Status")}), QStringLiteral("Idle|0|"));
  EXPECT_EQ(remote({QStringLiteral("Stop")}), QStringLiteral("Unknown sub command: Stop"));
  // A start without a path, like an empty field list, is answered with an exception text instead
  // of letting the exception out, and no update begins.
  EXPECT_TRUE(remote({QStringLiteral("Start")}).startsWith(QLatin1String("SeSo Exception: ")));
  EXPECT_TRUE(remote({}).startsWith(QLatin1String("SeSo Exception: ")));
  EXPECT_FALSE(gbButton_Bootloader);

  const QString missing = dir.filePath(QStringLiteral("missing.hex"));
  // "OK" only confirms that the request was taken. The missing file shows up once the cycles run,
  // and the caller learns of it from "Get Status".
  EXPECT_EQ(remote({QStringLiteral("Start"), missing}), QStringLiteral("OK"));
  EXPECT_TRUE(gbButton_Bootloader);
  EXPECT_EQ(pathBox.text(), missing);
  runUpdate();
  // The line break after the heading is turned into ". ", which keeps the answer on one line.
  EXPECT_EQ(remote({QStringLiteral("Get Status")}),
            QStringLiteral("Error|0|Firmware Update Error. Cannot open the chosen file."));
  // No boxes from now on, for local updates too.
  start(missing);
  runUpdate();
  EXPECT_TRUE(dialogs.messages().empty());

  const QString path = hexFile("app.hex", 2000);
  start(path);
  stepUntil(State::DownloadLines);
  for (int i = 0; i < 5; ++i) sequence.BootloaderExec();
  const QString running = remote({QStringLiteral("Get Status")});
  // The percentage is rounded to the nearest whole number: 30 of 126 lines is 23.8 and is reported
  // as 24.
  const long percent = std::lround(progressBar.value() * 100.0 / progressBar.maximum());
  // Guards the comparison below: at 0 percent it would also pass for a status that ignored the
  // progress bar.
  EXPECT_GT(percent, 0);
  EXPECT_EQ(running, QStringLiteral("Running|%1|").arg(percent));
  runUpdate();
  // The first 15 characters are exactly "Successful|100|"; whatever follows the second bar is left
  // unchecked.
  EXPECT_EQ(remote({QStringLiteral("Get Status")}).left(15), QStringLiteral("Successful|100|"));
}

// A file with a carriage return inside a line (here followed by a sealed frame of its own) is
// refused before the controller is told anything: no bootloader command, no payload, the
// controller still in its firmware. Locally the box names the line; remotely the start is
// refused with the line, and a file that turns bad after the remote start is caught when the
// update opens it.
TEST_F(SequenceFixture, AFileWithLinesThatAreNoHexRecordsIsRefusedBeforeActivation) {
  const std::string frame = [] {
    const auto sealed = BuildRequestFrame('%', 0, 7, "?JT0152", 0xBEEF);
    return std::string(sealed->bytes.data(), sealed->length);
  }();
  const QByteArray good = ":020000040800F2\r\n:0400000001020304F2\r\n:00000001FF\r\n";
  const QByteArray evil = ":020000040800F2\r\n:0400000001020304F2\r" + QByteArray::fromStdString(frame) + "\r\n:00000001FF\r\n";
  const QString path = dir.filePath(QStringLiteral("evil.hex"));
  const QString expected = QStringLiteral(
      "Firmware Update Error\nLine 2 of the file is not a hex record; nothing was sent to the controller.");
  auto expectNothingSent = [&] {
    EXPECT_TRUE(simLink.sent.empty());
    EXPECT_FALSE(bootloader().active());
    EXPECT_FALSE(gbButton_Bootloader);
    EXPECT_EQ(sequence.BootloaderSeSoTcpStatus(), BootloaderSeSoTcpStatuses::Error);
    EXPECT_EQ(sequence.BootloaderSeSoTcpErrorText(), expected);
    EXPECT_TRUE(fileIsFree(path));
  };

  writeFile(path, evil);
  start(path);
  runUpdate();
  expectNothingSent();
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text, expected);
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Bootloader Error"));

  auto remote = [this](const QStringList& fields) { return TCPIF_Bootloader(sequence, progressBar, fields); };
  dialogs.clear();
  EXPECT_EQ(remote({QStringLiteral("Start"), path}),
            QStringLiteral("SeSo Exception: line 2 of the file is not a hex record"));
  EXPECT_FALSE(gbButton_Bootloader);
  EXPECT_TRUE(simLink.sent.empty());

  writeFile(path, good);
  EXPECT_EQ(remote({QStringLiteral("Start"), path}), QStringLiteral("OK"));
  writeFile(path, evil);
  runUpdate();
  expectNothingSent();
  EXPECT_EQ(remote({QStringLiteral("Get Status")}),
            QStringLiteral("Error|0|Firmware Update Error. Line 2 of the file is not a hex record; nothing was "
                           "sent to the controller."));
  EXPECT_TRUE(dialogs.messages().empty());
}

}  // namespace
}  // namespace vkc::test
