#include "link/connection_manager.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vkc {
namespace {

constexpr int kLongWaitMs = 2000;
constexpr int kNoDelayMs = 1;
constexpr int kRandomWaitBaseMs = 100;
constexpr int kRandomWaitSpreadMs = 100;
constexpr int kAfterIdentificationMs = 10;
constexpr int kVersionCheckMs = 100;
constexpr int kVersionCheckNoDelayMs = 10;
constexpr int kReopenMs = 300;
constexpr int kReconnectMs = 500;
// A link chosen again: the link just closed gets time to go (a controller on TCP may serve one
// client only and must notice the old connection closed; a USB adapter just closed, to be
// released), before the new one is opened.
constexpr int kSelectLinkMs = 500;
// No link was open (the window loading, or the controller not found): nothing to wait for.
constexpr int kNothingClosedMs = 1;
// The next step follows at once: after a USB device opened (it is ours alone once open; the
// random wait before opening is what keeps copies apart), and over Ethernet after the connection
// stood and after the identification (a controller answers as soon as it is connected).
constexpr int kNextStepAtOnceMs = 1;
// After the speed change the controller switches its serial line to the high speed; the first
// request at the high speed waits for that. Nothing else needs this pause.
constexpr unsigned kSettleAfterSpeedChangeMs = 100;
// One try keeps the scan moving past devices that do not answer; `usbIdentify` puts the normal
// count back when it is done.
constexpr std::uint32_t kTriesForIdentification = 1;
constexpr std::uint32_t kTriesNormal = 3;

// Versions are whole numbers in hundredths, so 510 stands for 5.10.
constexpr std::uint32_t kOldestUpdatable = 70;
constexpr std::uint32_t kOldestSupported = 510;
constexpr std::uint32_t kNewestSupported = 519;

const QString kStatusScanning = QStringLiteral("Scanning USB: ...");
const QString kStatusConnectingEthernet = QStringLiteral("Connecting Ehernet: ...");
const QString kStatusDataLinkError = QStringLiteral("Device DataLink Error");
// Between a status text and what it adds, as the scan's texts have it.
const QString kAddendum = QStringLiteral("   ");

QString latin(const char* text) { return QString::fromLatin1(text); }

}  // namespace

bool IsArrayEqual(std::uint32_t length, const char* a, const char* b) { return std::memcmp(a, b, length) == 0; }

// Halves are rounded upwards, also below zero: with 0 digits 2.5 becomes 3 and -2.5 becomes -2.
double Round(double value, int digits) {
  const double scale = std::pow(10.0, digits);
  return std::floor(value * scale + 0.5) / scale;
}

ConnectionManager::ConnectionManager(LinkState& state, RequestLayer& requests, UsbLink& usb, EthernetLink& ethernet,
                                     Sleeper& sleeper, TextSink debug)
    : state_(state), requests_(requests), usb_(usb), ethernet_(ethernet), sleeper_(sleeper), debug_(std::move(debug)) {
  // The observer captures `this`, so the manager must live as long as the request layer can report
  // errors.
  requests_.addCommErrorObserver([this](const CommErrorEvent& event) { showCommError(event); });
}

void ConnectionManager::showCommError(const CommErrorEvent& event) {
  // While a reset is pending the window keeps what it shows: the controller is expected back.
  if (event.resetPending) return;
  setStatus(QStringLiteral("Communication error with Device"));
  setPanel(PanelState::Searching);
  setInterval(event.reconnectIntervalMs);
}

// ---- helpers ----

void ConnectionManager::debug(const QString& line) const {
  if (debug_) debug_(line);
}

void ConnectionManager::setStatusAndDebug(const QString& text) {
  setStatus(text);
  debug(text);
}

// Notes count only while `usbOpen` is inside the driver's open call, so a note from another moment
// is not shown as the reason a device could not be opened.
void ConnectionManager::usbDriverNote(const QString& note) {
  if (openingUsbDevice_) openNote_ = note;
}

int ConnectionManager::randomWait() const {
  // Gives 100 to 199 ms, since the remainder ends at 99.
  return state_.SeSoTCP_NoUSBDelay ? kNoDelayMs : kRandomWaitBaseMs + std::rand() % kRandomWaitSpreadMs;
}

int ConnectionManager::longWait() const { return state_.SeSoTCP_NoUSBDelay ? kNoDelayMs : kLongWaitMs; }

QString ConnectionManager::identificationAnswer() const { return QString::fromLatin1(requests_.USB_FrameData()); }

void ConnectionManager::readSpeeds() {
  bool initialOk = false;
  bool highOk = false;
  const uint initial = settings_.initialSpeed.trimmed().toUInt(&initialOk);
  const uint high = settings_.highSpeed.trimmed().toUInt(&highOk);
  // Both speeds are taken or neither: one unreadable field puts both back to their defaults, so a
  // configured speed is not paired with a default one.
  if (initialOk && highOk) {
    initialSpeed_ = initial;
    highSpeed_ = high;
  } else {
    initialSpeed_ = kDefaultInitialSpeed;
    highSpeed_ = kDefaultHighSpeed;
  }
}

// The first two tests leave only numbers below 70 or above 519 for the last line: 509 can still be
// updated, 69 is too old and 520 too new.
ConnectionManager::VersionVerdict ConnectionManager::judgeVersion(std::uint32_t version) {
  if (version >= kOldestSupported && version <= kNewestSupported) return VersionVerdict::Supported;
  if (version >= kOldestUpdatable && version < kOldestSupported) return VersionVerdict::UpdateOnly;
  return version < kOldestUpdatable ? VersionVerdict::TooOld : VersionVerdict::TooNew;
}

void ConnectionManager::showVersionVerdict(VersionVerdict verdict, std::uint32_t version) {
  const double shown = Round(version / 100.0, 2);
  switch (verdict) {
    // A supported version shows nothing yet; `initialise_service` sets panel and status once the
    // remaining steps have worked.
    case VersionVerdict::Supported:
      return;
    case VersionVerdict::UpdateOnly:
      setStatus(QString::asprintf("The Device Firmware V %02.2f is too old. Please update the Device Firmware by using "
                                  "this Software or use an older Service Software version!",
                                  shown));
      setPanel(PanelState::UpdateOnly);
      return;
    case VersionVerdict::TooOld:
      setStatus(
          QString::asprintf("The Device Firmware V %02.2f is too old. Please use an older Service Software version!", shown));
      setPanel(PanelState::Unusable);
      return;
    case VersionVerdict::TooNew:
      setStatus(
          QString::asprintf("The Device Firmware V %02.2f is too new. Please use an newer Service Software version!", shown));
      setPanel(PanelState::Unusable);
      return;
  }
}

void ConnectionManager::settleAfterSpeedChange() {
  if (initialSpeed_ != highSpeed_) sleeper_.sleepMs(kSettleAfterSpeedChangeMs);
}

// The controller is told first, at the old speed, and this side follows only after the
// acknowledgement; switching earlier would send the command at a speed the controller does not use
// yet. On false the state is already back at opening, which uses the initial speed again, and the
// caller must return without marking the link usable.
bool ConnectionManager::changeSpeed() {
  if (initialSpeed_ == highSpeed_) return true;
  // Two letters and 8 hex digits fill the array exactly. There is no terminator, so the length has
  // to be passed along.
  char payload[10] = {'C', 'S'};
  AddUlHex(payload + 2, highSpeed_);
  if (requests_.Service_Set(kBroadcastAddress, sizeof payload, payload) != kSetSuccess) {
    usbStateConnection_ = kUsbOpen;
    requests_.CommError();
    return false;
  }
  usb_.setBaudRate(highSpeed_);
  return true;
}

// ---- USB ----

void ConnectionManager::FTDI_ComManagement() {
  // Read again on every call, so changed speed settings take effect without a restart of the state
  // machine.
  readSpeeds();
  switch (usbStateConnection_) {
    case kUsbScan: usbScanStart(); break;
    case kUsbNextDevice: usbNextDevice(); break;
    case kUsbOpen: usbOpen(); break;
    case kUsbIdentify: usbIdentify(); break;
    case kUsbVersion: usbVersionCheck(); break;
    case kUsbConnected: usbConnected(); break;
    case kUsbUpdateOnly:
      // Only the bootloader flag is tested: the update-only path does not set `gbServiceComOK`, so
      // asking for both, as `usbConnected` does, would keep dropping this connection.
      if (!state_.gbBootloaderComOK) {
        usbStateConnection_ = kUsbOpen;
        setInterval(kReconnectMs);
      }
      break;
    case kUsbSetAddress:
      if (setAddressFeature_) setAddressFeature_();
      break;
    default: break;
  }
}

void ConnectionManager::usbScanStart() {
  // Copies started together with different addresses draw different waits, so they do not
  // keep opening the same device at the same moment.
  std::srand(static_cast<unsigned>(std::time(nullptr)) + static_cast<unsigned>(state_.ServiceSWAddress));
  setInterval(randomWait());
  setStatus(kStatusScanning);
  // A reason found in the previous scan must not appear as the result of this one.
  openProblem_.clear();
  const FT_STATUS status = usb_.createDeviceInfoList(numDevs);
  if (status == kFtDriverUnavailable) {
    setPanel(PanelState::Searching);
    setStatus(QStringLiteral("Cannot open the FTDI driver. Please Install the driver or connect over ethernet."));
    // All the early returns here leave the state at scanning, so the scan is repeated after the
    // wait: 2000 ms, or 1 ms with `SeSoTCP_NoUSBDelay`.
    setInterval(longWait());
    return;
  }
  if (status != FT_OK) {
    setPanel(PanelState::Searching);
    setStatus(QStringLiteral("Error while searching number of connected USB devices"));
    setInterval(longWait());
    return;
  }
  if (numDevs == 0) {
    setPanel(PanelState::Searching);
    setStatus(QStringLiteral("No compatible USB device connected"));
    setInterval(longWait());
    return;
  }
  // The count is tested once more after the list is read, so the walk through the devices does not
  // begin with an empty list.
  if (usb_.getDeviceInfoList(numDevs) != FT_OK || numDevs == 0) {
    setPanel(PanelState::Searching);
    setStatus(QStringLiteral("Error while searching devices"));
    setInterval(longWait());
    return;
  }
  CurrentDev = 0;
  usbStateConnection_ = kUsbOpen;
}

void ConnectionManager::usbNextDevice() {
  setInterval(randomWait());
  usb_.closeHandle();
  // `CurrentDev` counts from 0: with 3 devices, index 2 is the last, and the call made there ends
  // the walk and returns to scanning.
  if (CurrentDev + 1 < numDevs) {
    ++CurrentDev;
    usbStateConnection_ = kUsbOpen;
    return;
  }
  setPanel(PanelState::Searching);
  // The reason stays in view through the long wait before the next scan.
  const QString noneFree = QStringLiteral("No compatible device free");
  setStatus(openProblem_.isEmpty() ? noneFree : noneFree + kAddendum + openProblem_);
  setInterval(longWait());
  usbStateConnection_ = kUsbScan;
}

void ConnectionManager::usbOpen() {
  openNote_.clear();
  openingUsbDevice_ = true;
  const FT_STATUS status = usb_.open(CurrentDev, initialSpeed_);
  openingUsbDevice_ = false;
  if (status != FT_OK) {
    QString text = QString::asprintf("Scanning USB: %d/%d Device not free", static_cast<int>(CurrentDev + 1),
                                     static_cast<int>(numDevs));
    if (!openNote_.isEmpty()) {
      openProblem_ = openNote_;
      text += kAddendum + openNote_;
    }
    setStatusAndDebug(text);
    usbStateConnection_ = kUsbNextDevice;
    return;
  }
  requests_.clearReception();
  usbStateConnection_ = kUsbIdentify;
  state_.FTDI_Connected = true;
  requests_.CommSetTimeout(STimeout_Short);
  setInterval(kNextStepAtOnceMs);
}

void ConnectionManager::usbIdentify() {
  if (settings_.setAddressMode) {
    // In this mode nothing is asked of the controller here; the following calls go to
    // `setAddressFeature_`, if one is set.
    usbStateConnection_ = kUsbSetAddress;
    setPanel(PanelState::Connected);
    setStatus(QStringLiteral("Connected to FTDI: Service functions disabled! Restart Service SW to re Enable!"));
    requests_.CommSetTimeout(STimeout_Normal);
  } else if (state_.serviceComDisabled) {
    // With the service switched off both flags are set without a query, so `usbConnected` sees a
    // standing link and does not reopen it.
    usbStateConnection_ = kUsbConnected;
    state_.gbServiceComOK = true;
    state_.gbBootloaderComOK = true;
    setPanel(PanelState::Connected);
    setStatus(QStringLiteral("Connected: Service functions disabled!"));
    requests_.CommSetTimeout(STimeout_Normal);
  } else {
    // A rebooting controller gets more tries; the first answer ends the pending reset.
    const std::uint32_t tries = state_.SeSoTCP_ResetIsPending ? kTriesAfterReset : kTriesForIdentification;
    ReceivedMessageStore& store = requests_.store();
    if (QueryDummyBranchId) {
      store.USB_FrameReceived = false;
      state_.FTDI_NrOfTries = tries;
      state_.SeSoTCP_ResetIsPending = false;
      // `Service_Query` returns true on failure, hence the order of the two results. The outcome
      // is only displayed and does not decide whether the device is accepted.
      const QString branch = requests_.Service_Query(static_cast<std::uint8_t>(state_.ServiceSWAddress), 3, "?BI")
                                 ? QStringLiteral("NoAnswer")
                                 : QString::number(HexToUi(requests_.USB_FrameData()));
      view().showBranchId(branch);
    }
    store.USB_FrameReceived = false;
    state_.FTDI_NrOfTries = tries;
    // `tries` has been chosen from this flag already; clearing it before that would leave a
    // rebooting controller with a single try.
    state_.SeSoTCP_ResetIsPending = false;
    const bool failed = requests_.Service_Query(static_cast<std::uint8_t>(state_.ServiceSWAddress), 3, "?IF");
    const int shownDevice = static_cast<int>(CurrentDev + 1);
    const int shownCount = static_cast<int>(numDevs);
    if (failed) {
      // Silence is normal during a scan, so the flags are cleared here and the walk goes on,
      // without the `CommError` that a failed version query causes.
      state_.FTDI_Connected = false;
      state_.gbServiceComOK = false;
      state_.gbWrongVersionConnected = false;
      state_.gbBootloaderComOK = false;
      setStatusAndDebug(QString::asprintf("Scanning USB: %d/%d Current Device:  No Answer! (Device Address does not "
                                          "match or device is powered off)",
                                          shownDevice, shownCount));
      usbStateConnection_ = kUsbNextDevice;
    } else if (!IsArrayEqual(kIdentificationLength, requests_.USB_FrameData(), kIdentificationString)) {
      setStatusAndDebug(QStringLiteral("Scanning USB: %1/%2 Current Device %3   Expected: %4")
                            .arg(shownDevice)
                            .arg(shownCount)
                            .arg(identificationAnswer(), latin(kIdentificationString)));
      usbStateConnection_ = kUsbNextDevice;
    } else {
      setStatusAndDebug(QStringLiteral("Scanning USB: %1/%2 Current Device %3   OK")
                            .arg(shownDevice)
                            .arg(shownCount)
                            .arg(identificationAnswer()));
      // Ends the text right after the identification. This has to follow the status line above,
      // which shows the answer as it was received.
      store.USB_FrameData[kIdentificationLength] = '\0';
      setInterval(kAfterIdentificationMs);
      usbStateConnection_ = kUsbVersion;
    }
  }
  // Every branch above reaches this line, so the scan's reduced or raised number of tries does not
  // carry over to later requests.
  state_.FTDI_NrOfTries = kTriesNormal;
}

void ConnectionManager::usbVersionCheck() {
  setInterval(state_.SeSoTCP_NoUSBDelay ? kVersionCheckNoDelayMs : kVersionCheckMs);
  requests_.CommSetTimeout(STimeout_Normal);
  if (requests_.Service_Query(static_cast<std::uint8_t>(state_.ServiceSWAddress), 3, "?VI")) {
    usbStateConnection_ = kUsbOpen;
    requests_.CommError();
    return;
  }
  const std::uint32_t version = HexToUi(requests_.USB_FrameData());
  const std::uint32_t build = HexToUi(requests_.USB_FrameData() + 4);
  const QString versionText = QLocale().toString(version * 0.01, 'f', 2);
  view().showFirmware(versionText, QString::number(build));

  const VersionVerdict verdict = judgeVersion(version);
  showVersionVerdict(verdict, version);
  switch (verdict) {
    case VersionVerdict::UpdateOnly:
      state_.gbWrongVersionConnected = true;
      if (!changeSpeed()) return;
      usbStateConnection_ = kUsbUpdateOnly;
      state_.gbBootloaderComOK = true;
      settleAfterSpeedChange();
      return;
    case VersionVerdict::TooOld:
    case VersionVerdict::TooNew:
      // Asked again next cycle, so the message stays until the controller is changed.
      state_.gbWrongVersionConnected = true;
      return;
    case VersionVerdict::Supported:
      if (!changeSpeed()) return;
      usbStateConnection_ = kUsbConnected;
      state_.gbServiceComOK = true;
      state_.gbBootloaderComOK = true;
      settleAfterSpeedChange();
      initialise_service();
      return;
  }
}

void ConnectionManager::usbConnected() {
  // Nothing is sent while the connection stands. Once a flag has fallen, a pending reset keeps the
  // device open and identifies it again, while any other loss opens it anew.
  if (state_.gbServiceComOK && state_.gbBootloaderComOK) return;
  if (state_.SeSoTCP_ResetIsPending) {
    // The controller reboots at its initial speed; identify it again on the open device.
    requests_.CommSetTimeout(STimeout_Normal);
    usb_.setBaudRate(initialSpeed_);
    requests_.clearReception();
    state_.FTDI_Connected = true;
    usbStateConnection_ = kUsbIdentify;
    return;
  }
  // `CurrentDev` is unchanged, so the same device is tried first, and the walk moves on only if
  // that fails.
  usbStateConnection_ = kUsbOpen;
  setInterval(kReopenMs);
}

// ---- Ethernet ----

void ConnectionManager::ETH_ComManagement() {
  switch (ethStateConnection_) {
    case kEthConnect: ethConnectStart(); break;
    case kEthWaitConnection: ethWaitConnection(); break;
    case kEthIdentify: ethIdentify(); break;
    case kEthVersion: ethVersionCheck(); break;
    case kEthConnected:
    case kEthUpdateOnly: {
      const bool standing = ethStateConnection_ == kEthConnected
                                ? state_.gbServiceComOK && state_.gbBootloaderComOK
                                : state_.gbBootloaderComOK;
      if (!standing) {
        ethStateConnection_ = kEthConnect;
        setInterval(kReconnectMs);
      }
      break;
    }
    default: break;
  }
}

// Called once per connection attempt. With a limit of 3, the first three attempts after a reset
// pass and the fourth gives up the reset. Without a pending reset the count goes back to 0, so the
// next reset gets its full number of attempts.
void ConnectionManager::countAttemptAfterReset() {
  if (!state_.SeSoTCP_ResetIsPending) {
    attemptsAfterReset_ = 0;
    return;
  }
  // Only the identification after the reboot ends a pending reset; a controller that never
  // comes back would otherwise leave the window showing the connection from before the reset.
  if (attemptsAfterReset_++ < kTriesAfterReset) return;
  attemptsAfterReset_ = 0;
  debug(QStringLiteral("Reset: the controller did not come back"));
  requests_.abandonReset();
}

void ConnectionManager::ethConnectStart() {
  countAttemptAfterReset();
  if (!ethernet_.startConnect(host_)) {
    setStatus(kStatusDataLinkError);
    return;
  }
  ConnectTimeout = 10;
  ethStateConnection_ = kEthWaitConnection;
  // A connection that stands at once (a controller on this computer or close by) is taken now,
  // not a cycle later.
  if (ethernet_.isConnected()) ethTakeOverConnection();
}

void ConnectionManager::ethWaitConnection() {
  if (ethernet_.isConnected()) {
    ethTakeOverConnection();
  } else {
    // A host name is looked up while the cycle goes on; one that names no host fails as a
    // host text that cannot be one does at once.
    if (ethernet_.hostNotFound()) {
      setStatus(kStatusDataLinkError);
      ethStateConnection_ = kEthConnect;
      return;
    }
    if (ConnectTimeout == 0) {
      ethStateConnection_ = kEthConnect;
    } else {
      --ConnectTimeout;
    }
  }
}

void ConnectionManager::ethTakeOverConnection() {
  if (!ethernet_.takeOver()) {
    ethStateConnection_ = kEthConnect;
    setStatus(kStatusDataLinkError);
    return;
  }
  // Nothing of the previous connection (a half-assembled message, a stray acknowledgement) may
  // answer a request on this one.
  requests_.clearReception();
  setStatus(QStringLiteral("Device DataLink connected"));
  state_.FTDI_Connected = true;
  ethStateConnection_ = kEthIdentify;
  requests_.CommSetTimeout(STimeout_Normal);
  setInterval(kNextStepAtOnceMs);
}

void ConnectionManager::ethIdentify() {
  if (state_.serviceComDisabled) {
    ethStateConnection_ = kEthConnected;
    state_.gbServiceComOK = true;
    state_.gbBootloaderComOK = true;
    setPanel(PanelState::Connected);
    setStatus(QStringLiteral("Connected: Serice functions disabled!"));
    return;
  }
  requests_.store().USB_FrameReceived = false;
  if (requests_.Service_Query(static_cast<std::uint8_t>(state_.ServiceSWAddress), 3, "?IF")) {
    ethStateConnection_ = kEthConnect;
    requests_.CommError();
    return;
  }
  if (!IsArrayEqual(kIdentificationLength, requests_.USB_FrameData(), kIdentificationString)) {
    setStatus(QStringLiteral("The Firmware Identification String is not correct! %1 | Expected: %2")
                  .arg(identificationAnswer(), latin(kIdentificationString)));
    setPanel(PanelState::Unusable);
    return;
  }
  requests_.store().USB_FrameData[kIdentificationLength] = '\0';
  setInterval(kNextStepAtOnceMs);
  ethStateConnection_ = kEthVersion;
}

void ConnectionManager::ethVersionCheck() {
  // The cycle's pace from now on, whatever the version says.
  setInterval(kEthernetCycleMs);
  if (requests_.Service_Query(static_cast<std::uint8_t>(state_.ServiceSWAddress), 3, "?VI")) {
    ethStateConnection_ = kEthConnect;
    requests_.CommError();
    return;
  }
  const std::uint32_t version = HexToUi(requests_.USB_FrameData());
  const VersionVerdict verdict = judgeVersion(version);
  showVersionVerdict(verdict, version);
  switch (verdict) {
    case VersionVerdict::UpdateOnly:
      ethStateConnection_ = kEthUpdateOnly;
      state_.gbBootloaderComOK = true;
      return;
    case VersionVerdict::TooOld:
    case VersionVerdict::TooNew:
      return;
    case VersionVerdict::Supported:
      // No speed change over Ethernet, so nothing to settle.
      ethStateConnection_ = kEthConnected;
      state_.gbServiceComOK = true;
      state_.gbBootloaderComOK = true;
      initialise_service();
      return;
  }
}

// ---- after connecting, and selecting the link ----

void ConnectionManager::initialise_service() {
  setPanel(PanelState::Connected);
  setStatus(QStringLiteral("Connected"));
  state_.serviceInitialising = true;
  for (const auto& step : initialiseSteps_) step();
  state_.serviceInitialising = false;
  state_.SeSoTCP_ResetIsPending = false;
  attemptsAfterReset_ = 0;
}

void ConnectionManager::ChangeServiceCommunication() {
  view().setCycleEnabled(false);

  QString addressProblem;
  const QString addressText = settings_.addressText.trimmed();
  if (!addressText.isEmpty()) {
    bool whole = false;
    const qlonglong address = addressText.toLongLong(&whole);
    if (whole) {
      state_.ServiceSWAddress = static_cast<std::int32_t>(std::clamp<qlonglong>(address, 0, 255));
    } else {
      addressProblem = QStringLiteral("Device address \"%1\" is not a whole number; address %2 kept.")
                           .arg(addressText)
                           .arg(state_.ServiceSWAddress);
    }
  }
  state_.ServiceSWAddress = std::clamp(state_.ServiceSWAddress, 0, 255);

  state_.FTDI_Connected = false;
  state_.gbServiceComOK = false;
  state_.gbWrongVersionConnected = false;
  state_.gbBootloaderComOK = false;
  setPanel(PanelState::Searching);

  const bool closedALink = state_.ConETH ? ethernet_.hasSocket() : usb_.isOpen();
  if (state_.ConETH) {
    ethernet_.close();
  } else {
    usb_.close();
  }
  setInterval(closedALink ? kSelectLinkMs : kNothingClosedMs);

  state_.ConETH = settings_.link == QStringLiteral("Ethernet");
  host_ = settings_.host;
  linkName_ = settings_.link;
  showSelection();

  view().setCycleEnabled(true);
  const QString connecting = state_.ConETH ? kStatusConnectingEthernet : kStatusScanning;
  if (addressProblem.isEmpty()) {
    setStatus(connecting);
  } else {
    setStatus(connecting + kAddendum + addressProblem);
    debug(addressProblem);
  }
  view().refreshTitle();
}

// Shows the selection also as command-line arguments, leaving out what needs no mention: host
// `controller` with address 5 adds "/IP controller /DevAddr 5" to the program's name, while USB
// with address 0 adds nothing.
void ConnectionManager::showSelection() {
  QString arguments = QFileInfo(programPath_).fileName();
  if (state_.ConETH) arguments += QStringLiteral(" /IP ") + host_;
  if (state_.ServiceSWAddress != 0) arguments += QStringLiteral(" /DevAddr ") + QString::number(state_.ServiceSWAddress);
  view().showSelection({QString::number(state_.ServiceSWAddress), linkName_, host_, arguments});
}

// Takes a new address without closing the link or clearing its flags, so the connection goes on
// and the following queries of this class use the new address.
void ConnectionManager::followAddress(std::int32_t address) {
  state_.ServiceSWAddress = std::clamp(address, 0, 255);
  showSelection();
  view().refreshTitle();
}

}  // namespace vkc
