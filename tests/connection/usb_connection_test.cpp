// The USB link and the USB connection state machine against fake driver calls.

#include <gtest/gtest.h>

#include <QLocale>

#include "tests/connection/link_fixture.h"

namespace vkc::testing {
namespace {

using Manager = ConnectionManager;

// The returned function holds the controller by reference, so a later change to it, such as
// setting `silent`, already affects the next frame written. The controller must therefore exist
// for as long as the link may still write.
FakeFtdi::Controller answeredBy(ScriptedController& controller) {
  return [&controller](const std::string& written) { return controller.answer(written); };
}

// The fixture attaches no device. Each test adds its own first, because the number of devices and
// which of them are busy decide how many steps a scan takes.
struct UsbConnection : ::testing::Test {
  LinkFixture f;
  ScriptedController controller;
};

TEST_F(UsbConnection, OpensWithTheDriverCallsInOrderAndConnects) {
  f.ftdi.addDevice(answeredBy(controller));
  // One step scans and the next opens the device, so the calls listed below come from two steps:
  // the first two from the scan, the rest from the opening. The exact comparison makes an added,
  // dropped or reordered driver call fail the test.
  f.usbSteps(2);
  const std::vector<std::string> expected = {
      "FT_CreateDeviceInfoList()",
      "FT_GetDeviceInfoList(100,1)",
      "FT_Open(0)",
      "FT_SetBaudRate(57600)",
      "FT_SetDataCharacteristics(8,0,0)",
      "FT_SetFlowControl(0,0,0)",
      "FT_SetTimeouts(2500,100)",
      "FT_Purge(1)",
      "FT_Purge(2)",
      "FT_SetResetPipeRetryCount(300)",
      "FT_SetDeadmanTimeout(6000)",
      "FT_SetLatencyTimer(1)",
  };
  EXPECT_EQ(f.ftdi.calls, expected);
  EXPECT_EQ(f.manager.usbState(), Manager::kUsbIdentify);
  EXPECT_TRUE(f.state.FTDI_Connected);
  EXPECT_EQ(f.state.FTDI_QueryTimeout, 100u);  // short mode while identifying

  // The third step identifies the controller and the fourth checks its version. A single free
  // device thus connects after four steps, a count that many tests below rely on.
  f.usbSteps(2);
  EXPECT_EQ(f.manager.usbState(), Manager::kUsbConnected);
  EXPECT_EQ(f.status(), "Connected");
  EXPECT_EQ(f.panel(), PanelState::Connected);
  EXPECT_TRUE(f.state.gbServiceComOK);
  EXPECT_TRUE(f.state.gbBootloaderComOK);
  EXPECT_EQ(f.initialiseRuns, 1);
  // The speed change went out as a broadcast, then the port followed it.
  EXPECT_EQ(controller.speedChanges, std::vector<std::uint32_t>{1000000});
  EXPECT_EQ(f.ftdi.callsStartingWith("FT_SetBaudRate").back(), "FT_SetBaudRate(1000000)");
  // Built with the default locale, so the comparison also holds on a machine that writes a decimal
  // comma.
  EXPECT_EQ(f.view.version, QLocale().toString(5.12, 'f', 2));
  EXPECT_EQ(f.view.build, "34");
  // The limits used while identifying, a 100 ms timeout and a single try, must not outlast it. A
  // connected link works with three tries and 300 ms.
  EXPECT_EQ(f.state.FTDI_NrOfTries, 3u);
  EXPECT_EQ(f.state.FTDI_QueryTimeout, 300u);
}

TEST_F(UsbConnection, SkipsBusyDevicesAndIdentifiesTheFreeOne) {
  f.ftdi.addDevice({}, true);
  f.ftdi.addDevice({}, true);
  f.ftdi.addDevice(answeredBy(controller));
  // A busy device costs two steps: the refused opening, and the move to the next device. Here the
  // scan and the first refusal are done.
  f.usbSteps(2);
  EXPECT_EQ(f.status(), "Scanning USB: 1/3 Device not free");
  f.usbSteps(2);
  EXPECT_EQ(f.status(), "Scanning USB: 2/3 Device not free");
  // Three steps: move on, open the third device, identify it. The version check is left for the
  // last step of the test.
  f.usbSteps(3);
  EXPECT_EQ(f.status(), "Scanning USB: 3/3 Current Device 4471-VKC SW G01        OK");
  EXPECT_EQ(f.ftdi.callsStartingWith("FT_Open"), (std::vector<std::string>{"FT_Open(0)", "FT_Open(1)", "FT_Open(2)"}));
  EXPECT_TRUE(f.debugText().contains("Scanning USB: 1/3 Device not free\nScanning USB: 2/3 Device not free\n"));
  f.usbSteps(1);
  EXPECT_EQ(f.status(), "Connected");
}

TEST_F(UsbConnection, AllDevicesBusyEndsTheScanAndStartsAgainAfterTheLongWait) {
  f.ftdi.addDevice({}, true);
  f.ftdi.addDevice({}, true);
  f.usbSteps(5);  // scan, open 1, next, open 2, next
  EXPECT_EQ(f.status(), "No compatible device free");
  EXPECT_EQ(f.panel(), PanelState::Searching);
  EXPECT_EQ(f.interval(), 2000);
  EXPECT_EQ(f.manager.usbState(), Manager::kUsbScan);
  // The wait is over and the scan starts anew with a second device count, so a device freed or
  // plugged in meanwhile can be found.
  f.usbSteps(1);
  EXPECT_EQ(f.ftdi.callsStartingWith("FT_CreateDeviceInfoList").size(), 2u);
  // After a scan that found devices, the wait before opening varies from run to run, so the test
  // pins its range of 100 to 199 ms and not a value.
  const int randomWait = f.interval();
  EXPECT_GE(randomWait, 100);
  EXPECT_LT(randomWait, 200);
}

TEST_F(UsbConnection, NoUsbDelayShortensEveryWaitToOneMillisecond) {
  f.state.SeSoTCP_NoUSBDelay = true;
  f.ftdi.addDevice({}, true);
  // After this scan the wait would otherwise be 100 to 199 ms.
  f.usbSteps(1);
  EXPECT_EQ(f.interval(), 1);
  // The refused opening and the move past the last device end the scan, where the wait would
  // otherwise be 2000 ms.
  f.usbSteps(2);
  EXPECT_EQ(f.status(), "No compatible device free");
  EXPECT_EQ(f.interval(), 1);

  // The version check paces the cycle at 10 ms instead of 100 ms.
  LinkFixture other;
  other.state.SeSoTCP_NoUSBDelay = true;
  other.ftdi.addDevice(answeredBy(controller));
  other.usbSteps(4);
  EXPECT_EQ(other.status(), "Connected");
  EXPECT_EQ(other.interval(), 10);
}

TEST_F(UsbConnection, ScanFailuresAreReportedAndRetriedAfterTheLongWait) {
  struct Case {
    FT_STATUS createStatus;
    int devices;
    FT_STATUS listStatus;
    const char* status;
  };
  const Case cases[] = {
      {kFtDriverUnavailable, 0, FT_OK,
       "Cannot open the FTDI driver. Please Install the driver or connect over ethernet."},
      {FT_IO_ERROR, 1, FT_OK, "Error while searching number of connected USB devices"},
      {FT_OK, 0, FT_OK, "No compatible USB device connected"},
      {FT_OK, 1, FT_IO_ERROR, "Error while searching devices"},
  };
  // Each case gets a fresh fixture, so the recorded calls and the state of one failure cannot leak
  // into the next.
  for (const Case& c : cases) {
    LinkFixture fixture;
    fixture.ftdi.createStatus = c.createStatus;
    fixture.ftdi.listStatus = c.listStatus;
    for (int i = 0; i < c.devices; ++i) fixture.ftdi.addDevice();
    // The second step matters: had the failed scan moved the machine on, this step would try an
    // opening, and the check for absent `FT_Open` calls would catch it.
    fixture.usbSteps(2);
    EXPECT_EQ(fixture.status(), c.status);
    EXPECT_EQ(fixture.panel(), PanelState::Searching) << c.status;
    EXPECT_EQ(fixture.interval(), 2000) << c.status;
    EXPECT_EQ(fixture.manager.usbState(), Manager::kUsbScan) << c.status;
    EXPECT_TRUE(fixture.ftdi.callsStartingWith("FT_Open").empty()) << c.status;
  }
}

TEST_F(UsbConnection, MoreDevicesThanTheListHoldsOnlyTriesTheFirstHundred) {
  for (int i = 0; i < 150; ++i) f.ftdi.addDevice({}, true);
  f.usbSteps(1);
  // The first number is the room in the list, the second the devices filled in: 150 are attached,
  // 100 are taken.
  EXPECT_EQ(f.ftdi.calls.back(), "FT_GetDeviceInfoList(100,100)");
  EXPECT_EQ(f.manager.numDevices(), 100u);
  // Two steps for each of the 100 busy devices, opening and moving on, make exactly 200. One more
  // step would begin a new scan.
  f.usbSteps(200);
  EXPECT_EQ(f.status(), "No compatible device free");
  EXPECT_EQ(f.ftdi.callsStartingWith("FT_Open").size(), 100u);
  EXPECT_EQ(f.ftdi.callsStartingWith("FT_Open").back(), "FT_Open(99)");
}

// The cases sit on both sides of each limit: 69 is refused and 70 can be updated, 509 can be
// updated and 510 connects fully, 519 still connects and 520 is refused.
TEST_F(UsbConnection, VersionWindowDecidesTheConnectionLevel) {
  struct Case {
    std::uint16_t version;
    PanelState panel;
    const char* status;
    std::int32_t stateAfter;
    bool service;
    bool bootloader;
    bool wrongVersion;
    bool speedChange;
  };
  const char* updateText =
      "The Device Firmware V %1 is too old. Please update the Device Firmware by using this Software or use an older "
      "Service Software version!";
  const char* oldText = "The Device Firmware V %1 is too old. Please use an older Service Software version!";
  const char* newText = "The Device Firmware V %1 is too new. Please use an newer Service Software version!";
  const Case cases[] = {
      {510, PanelState::Connected, "Connected", Manager::kUsbConnected, true, true, false, true},
      {519, PanelState::Connected, "Connected", Manager::kUsbConnected, true, true, false, true},
      {509, PanelState::UpdateOnly, updateText, Manager::kUsbUpdateOnly, false, true, true, true},
      {70, PanelState::UpdateOnly, updateText, Manager::kUsbUpdateOnly, false, true, true, true},
      {69, PanelState::Unusable, oldText, Manager::kUsbVersion, false, false, true, false},
      {520, PanelState::Unusable, newText, Manager::kUsbVersion, false, false, true, false},
  };
  for (const Case& c : cases) {
    LinkFixture fixture;
    ScriptedController device;
    device.version = c.version;
    fixture.ftdi.addDevice(answeredBy(device));
    fixture.usbSteps(4);
    // The version arrives as a whole number of hundredths, so 509 is shown as 5.09 and 70 as 0.70.
    // `asprintf` writes a point whatever the locale.
    const QString shown = QString::asprintf("%.2f", c.version / 100.0);
    const QString expected = QString::fromLatin1(c.status);
    // `arg` prints a warning when the text has no place marker, so the plain "Connected" is
    // compared unchanged.
    EXPECT_EQ(fixture.status(), expected.contains("%1") ? expected.arg(shown) : expected)
        << c.version;
    EXPECT_EQ(fixture.panel(), c.panel) << c.version;
    EXPECT_EQ(fixture.interval(), 100) << c.version;
    EXPECT_EQ(fixture.manager.usbState(), c.stateAfter) << c.version;
    EXPECT_EQ(fixture.state.gbServiceComOK, c.service) << c.version;
    EXPECT_EQ(fixture.state.gbBootloaderComOK, c.bootloader) << c.version;
    // The flag covers update-only connections as well as refused versions. It does not by itself
    // mean that the controller is unusable.
    EXPECT_EQ(fixture.state.gbWrongVersionConnected, c.wrongVersion) << c.version;
    // An update-only connection also goes to the high speed. A refused controller is left at the
    // initial speed, where the repeated version request still reaches it.
    EXPECT_EQ(device.speedChanges.empty(), !c.speedChange) << c.version;
    if (c.stateAfter == Manager::kUsbVersion) {
      // Refused: asked again in the next step and the message stays.
      const auto asked = device.payloads.size();
      fixture.usbSteps(1);
      EXPECT_EQ(device.payloads.size(), asked + 1);
      EXPECT_EQ(device.payloads.back(), "?VI");
      EXPECT_EQ(fixture.panel(), PanelState::Unusable);
    }
  }
}

TEST_F(UsbConnection, EqualSpeedsSendNoSpeedChangeAndBadSpeedTextsFallBackToTheDefaults) {
  f.settings.initialSpeed = "57600";
  f.settings.highSpeed = "57600";
  f.applySettings();
  f.ftdi.addDevice(answeredBy(controller));
  f.usbSteps(4);
  EXPECT_EQ(f.status(), "Connected");
  EXPECT_TRUE(controller.speedChanges.empty());
  // The one entry is from the opening. With equal speeds the port is not set a second time.
  EXPECT_EQ(f.ftdi.callsStartingWith("FT_SetBaudRate"), std::vector<std::string>{"FT_SetBaudRate(57600)"});

  LinkFixture other;
  ScriptedController device;
  // One unreadable speed discards the pair: 115200 is a readable number, yet the link opens at
  // 57600 and changes to 1000000.
  other.settings.initialSpeed = "fast";
  other.settings.highSpeed = "115200";
  other.applySettings();
  other.ftdi.addDevice(answeredBy(device));
  other.usbSteps(4);
  EXPECT_EQ(device.speedChanges, std::vector<std::uint32_t>{1000000});
  EXPECT_EQ(other.ftdi.callsStartingWith("FT_SetBaudRate").front(), "FT_SetBaudRate(57600)");
}

// After a device opened, identification follows at once; the version check pauses only when it
// changed the speed, for the controller to switch its line (besides the broadcast's own pause).
TEST_F(UsbConnection, OnlyASpeedChangeIsFollowedByAPause) {
  struct Case {
    const char* highSpeed;
    unsigned pauseMs;
  };
  // The first case expects 130 ms in all. In the second, the high speed equals the initial 57600,
  // so no change is sent and no pause is due.
  for (const Case c : {Case{"1000000", 2 * 10 + 10 + 100}, Case{"57600", 0}}) {
    LinkFixture fixture;
    ScriptedController device;
    fixture.settings.highSpeed = c.highSpeed;
    fixture.applySettings();
    fixture.ftdi.addDevice(answeredBy(device));
    fixture.usbSteps(2);  // scan, open
    EXPECT_EQ(fixture.manager.usbState(), Manager::kUsbIdentify);
    EXPECT_EQ(fixture.interval(), 1) << "after opening";
    fixture.usbSteps(1);
    // The sleeper adds up all pauses since the fixture was made. The difference isolates those of
    // the version check.
    const unsigned before = fixture.sleeper.totalMs;
    fixture.usbSteps(1);
    EXPECT_EQ(fixture.status(), "Connected") << c.highSpeed;
    EXPECT_EQ(fixture.sleeper.totalMs - before, c.pauseMs) << c.highSpeed;
  }
}

TEST_F(UsbConnection, IdentificationMustMatchTheFirstTwentyCharacters) {
  struct Case {
    std::string answer;
    bool accepted;
  };
  // The required text is exactly 20 characters long, including five trailing spaces. The third
  // answer has one space too few, and the fourth differs in its fifteenth character.
  const Case cases[] = {
      {"4471-VKC SW G01     ", true},
      {"4471-VKC SW G01     extra", true},
      {"4471-VKC SW G01    ", false},
      {"4471-VKC SW G02     ", false},
  };
  for (const Case& c : cases) {
    LinkFixture fixture;
    ScriptedController device;
    device.identification = c.answer;
    fixture.ftdi.addDevice(answeredBy(device));
    fixture.usbSteps(3);
    if (c.accepted) {
      EXPECT_EQ(fixture.manager.usbState(), Manager::kUsbVersion) << c.answer;
      // The status shows the answer at full length, while the stored frame data checked next is
      // cut to the 20 compared characters, even for the answer ending in "extra".
      EXPECT_EQ(fixture.status(), QString::fromStdString("Scanning USB: 1/1 Current Device " + c.answer + "   OK"));
      EXPECT_STREQ(fixture.requests.USB_FrameData(), "4471-VKC SW G01     ");
      EXPECT_EQ(fixture.interval(), 10);
    } else {
      // A wrong identification gives the device up and moves on, since another one may fit. The
      // Ethernet link has a single peer and asks it again instead.
      EXPECT_EQ(fixture.manager.usbState(), Manager::kUsbNextDevice) << c.answer;
      EXPECT_EQ(fixture.status(), QString::fromStdString("Scanning USB: 1/1 Current Device " + c.answer +
                                                         "   Expected: 4471-VKC SW G01     "));
    }
  }
}

TEST_F(UsbConnection, SilentDeviceIsLeftAfterOneUnansweredIdentification) {
  controller.silent = true;
  f.ftdi.addDevice(answeredBy(controller));
  f.usbSteps(3);
  EXPECT_EQ(f.status(),
            "Scanning USB: 1/1 Current Device:  No Answer! (Device Address does not match or device is powered off)");
  EXPECT_EQ(f.manager.usbState(), Manager::kUsbNextDevice);
  EXPECT_FALSE(f.state.FTDI_Connected);
  EXPECT_EQ(controller.payloads, std::vector<std::string>{"?IF"});  // one try only
  // The single try applies to the identification alone. The normal count must come back on this
  // failing path too, or later requests would give up early.
  EXPECT_EQ(f.state.FTDI_NrOfTries, 3u);
  f.usbSteps(1);
  EXPECT_EQ(f.ftdi.openHandles(), 0);
  EXPECT_EQ(f.status(), "No compatible device free");
}

TEST_F(UsbConnection, BranchIdentifierIsAskedForWithTheStartUpOption) {
  f.manager.setQueryDummyBranchId(true);
  controller.branch = 0x1234;
  f.ftdi.addDevice(answeredBy(controller));
  // Still three steps: the branch request goes out in the identification step, ahead of `?IF`, and
  // adds no step of its own.
  f.usbSteps(3);
  EXPECT_EQ(controller.payloads, (std::vector<std::string>{"?BI", "?IF"}));
  // The view shows the identifier in decimal: 0x1234 is 4660.
  EXPECT_EQ(f.view.branch, "4660");
  EXPECT_EQ(f.manager.usbState(), Manager::kUsbVersion);
}

TEST_F(UsbConnection, DisabledServiceOrAddressSettingSkipIdentification) {
  f.state.serviceComDisabled = true;
  f.ftdi.addDevice(answeredBy(controller));
  // The third step, normally the identification, goes straight to the connected state without
  // sending a request.
  f.usbSteps(3);
  EXPECT_EQ(f.status(), "Connected: Service functions disabled!");
  EXPECT_EQ(f.manager.usbState(), Manager::kUsbConnected);
  EXPECT_TRUE(f.state.gbServiceComOK && f.state.gbBootloaderComOK);
  EXPECT_TRUE(controller.payloads.empty());

  LinkFixture other;
  int addressSteps = 0;
  other.manager.setSetAddressFeature([&] { ++addressSteps; });
  other.settings.setAddressMode = true;
  other.applySettings();
  other.ftdi.addDevice(answeredBy(controller));
  // Scan, opening and the change to address setting take three steps. The remaining two each run
  // the feature once, which gives the count of 2 below.
  other.usbSteps(5);
  EXPECT_EQ(other.status(), "Connected to FTDI: Service functions disabled! Restart Service SW to re Enable!");
  EXPECT_EQ(other.panel(), PanelState::Connected);
  EXPECT_EQ(other.manager.usbState(), Manager::kUsbSetAddress);
  EXPECT_EQ(addressSteps, 2);
}

TEST_F(UsbConnection, BrokenLinkReopensTheSameDevice) {
  f.ftdi.addDevice(answeredBy(controller));
  f.usbSteps(4);
  ASSERT_EQ(f.status(), "Connected");
  f.requests.CommError();
  EXPECT_EQ(f.status(), "Communication error with Device");
  // The port is closed within `CommError` itself, not in the next step.
  EXPECT_EQ(f.ftdi.openHandles(), 0);
  f.usbSteps(1);
  EXPECT_EQ(f.manager.usbState(), Manager::kUsbOpen);
  EXPECT_EQ(f.interval(), 300);
  // Opening, identification and version check. The machine resumes at the opening with the device
  // index it had, so no new scan is needed.
  f.usbSteps(3);
  EXPECT_EQ(f.status(), "Connected");
  EXPECT_EQ(f.ftdi.callsStartingWith("FT_Open"), (std::vector<std::string>{"FT_Open(0)", "FT_Open(0)"}));
}

TEST_F(UsbConnection, ResetKeepsTheDeviceOpenAndIdentifiesAgainWithSixTries) {
  f.ftdi.addDevice(answeredBy(controller));
  f.usbSteps(4);
  ASSERT_EQ(f.status(), "Connected");
  // The reset request: the controller reboots and stays silent for a while.
  f.state.SeSoTCP_ResetIsPending = true;
  controller.silent = true;
  // True means that the request failed. Callers answer that with `CommError`, as the next line
  // does.
  EXPECT_TRUE(f.requests.Service_Query(0, 3, "?VI"));
  f.requests.CommError();
  EXPECT_EQ(f.status(), "Connected");  // no error shown while the reset is pending
  EXPECT_EQ(f.ftdi.openHandles(), 1);
  f.usbSteps(1);
  EXPECT_EQ(f.manager.usbState(), Manager::kUsbIdentify);
  // The port has to go back to the initial speed, because the controller returns to that speed
  // when it reboots.
  EXPECT_EQ(f.ftdi.callsStartingWith("FT_SetBaudRate").back(), "FT_SetBaudRate(57600)");
  EXPECT_TRUE(f.state.FTDI_Connected);

  // Back after its reboot: answers the fifth try of the identification.
  int unanswered = 4;
  // The first four writes get no answer and the fifth does, all within one step. With the usual
  // single try, the identification would already have failed at the first silence.
  f.ftdi.devices[0].controller = [&](const std::string& written) {
    if (unanswered > 0) {
      --unanswered;
      return std::string();
    }
    // The silence set before the reset would otherwise keep the scripted controller from answering
    // the fifth try.
    controller.silent = false;
    return controller.answer(written);
  };
  f.usbSteps(1);
  EXPECT_EQ(f.manager.usbState(), Manager::kUsbVersion);
  EXPECT_FALSE(f.state.SeSoTCP_ResetIsPending);
  EXPECT_EQ(f.state.FTDI_NrOfTries, 3u);
  f.usbSteps(1);
  EXPECT_EQ(f.status(), "Connected");
  EXPECT_EQ(f.initialiseRuns, 2);
}

TEST_F(UsbConnection, OpeningADeviceForgetsWhatThePreviousLinkLeft) {
  f.ftdi.addDevice(answeredBy(controller));
  ReceivedMessageStore& store = f.requests.store();
  // These flags stand for a reply left over from an earlier link. If they survived the opening,
  // the first request could take them for its own answer.
  store.USB_AckReceived = store.USB_FrameReceived = true;
  f.usbSteps(2);
  ASSERT_EQ(f.manager.usbState(), Manager::kUsbIdentify);
  EXPECT_FALSE(store.USB_AckReceived || store.USB_FrameReceived);

  // The same after a reset, when the device is taken over again at the initial speed.
  f.usbSteps(2);
  f.state.SeSoTCP_ResetIsPending = true;
  // With a reset pending the device stays open, so the clearing checked below has to come from
  // taking it over again and not from `FT_Open`.
  f.requests.CommError();
  store.USB_AckReceived = store.USB_FrameReceived = true;
  f.usbSteps(1);
  ASSERT_EQ(f.manager.usbState(), Manager::kUsbIdentify);
  EXPECT_FALSE(store.USB_AckReceived || store.USB_FrameReceived);
}

// ---- the USB link itself ----

// The link with the one device of the scan open.
struct OpenUsbLink : ::testing::Test {
  void SetUp() override {
    ftdi.addDevice();
    std::uint32_t count = 0;
    link.createDeviceInfoList(count);
    // A fatal failure in `SetUp` keeps the test body from running, so the tests below can count on
    // an open link.
    ASSERT_EQ(link.open(0, 57600), FT_OK);
  }

  // Declared before the link that is built on it, because members are constructed in this order
  // and destroyed in reverse.
  FakeFtdi ftdi;
  UsbLink link{ftdi};
};

TEST_F(OpenUsbLink, SecondCommErrorDoesNothing) {
  ftdi.calls.clear();
  link.close();
  link.close();
  // One reset and one close for two calls: the second finds the link closed and must not use the
  // old handle again.
  EXPECT_EQ(ftdi.calls, (std::vector<std::string>{"FT_ResetPort(1)", "FT_Close(1)"}));
  EXPECT_FALSE(link.isOpen());
}

TEST_F(OpenUsbLink, ReadWithAReplyAndTheStartOfTheNextKeepsTheRest) {
  ReceivedMessageStore store;
  FrameReceiver receiver(store);

  const std::string first = replyFrame(0, 0x10, "ABC");
  const std::string second = replyFrame(0, 0x11, "DEF");
  // A single read delivers the whole first reply plus five characters of the second.
  ftdi.inject(0, first + second.substr(0, 5));
  link.receiveFrame(receiver);
  ASSERT_TRUE(store.USB_FrameReceived);
  EXPECT_EQ(store.USB_FrameSequenceNr, 0x10u);
  // The test plays the part of the consumer and clears the flag, so that a later true can only
  // mean a new message.
  store.USB_FrameReceived = false;

  // The kept bytes are fed first; the rest of the message arrives with the next read.
  link.receiveFrame(receiver);
  EXPECT_FALSE(store.USB_FrameReceived);
  ftdi.inject(0, second.substr(5));
  link.receiveFrame(receiver);
  ASSERT_TRUE(store.USB_FrameReceived);
  EXPECT_EQ(store.USB_FrameSequenceNr, 0x11u);
  EXPECT_STREQ(store.USB_FrameData.data(), "DEF");
  // Three calls but two reads: in the middle call nothing was waiting at the driver, and only the
  // kept characters were processed.
  EXPECT_EQ(ftdi.callsStartingWith("FT_Read").size(), 2u);
}

TEST_F(OpenUsbLink, TwoRepliesInOneReadAreDeliveredOnePerCall) {
  ReceivedMessageStore store;
  FrameReceiver receiver(store);
  ftdi.inject(0, replyFrame(0, 1, "A") + replyFrame(0, 2, "B"));
  // The store has one set of frame fields, so delivery must stop after the first reply, or the
  // second would overwrite it before anyone had looked.
  link.receiveFrame(receiver);
  EXPECT_EQ(store.USB_FrameSequenceNr, 1u);
  link.receiveFrame(receiver);
  EXPECT_EQ(store.USB_FrameSequenceNr, 2u);
  // A reply with one character of data is 13 bytes long, so one read of 26 fetches both. The
  // second call lives on what was kept.
  EXPECT_EQ(ftdi.callsStartingWith("FT_Read"), std::vector<std::string>{"FT_Read(" + std::to_string(2 * 13) + ")"});
}

TEST_F(OpenUsbLink, SendsEachFrameWithOneWrite) {
  ftdi.calls.clear();
  // Address 0 becomes "00" and the sequence number 0x1234 becomes "1234", followed by the three
  // characters of the request, four closing digits and a carriage return. Splitting these over
  // several writes would show up as extra calls.
  const auto frame = BuildRequestFrame('%', 0, 3, "?VI", 0x1234);
  link.sendFrame(*frame);
  EXPECT_EQ(ftdi.calls, std::vector<std::string>{"FT_Write(%001234?VI9CC7\r)"});
}

}  // namespace
}  // namespace vkc::testing
