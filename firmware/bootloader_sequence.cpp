#include "firmware/bootloader_sequence.h"

#include <algorithm>
#include <cstdint>

#include "controls/control.h"
#include "controls/dialogs.h"
#include "firmware/firmware_outcome.h"
#include "firmware/hex_record_check.h"
#include "link/connection_manager.h"
#include "link/frame_codec.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "link/scoped_flag.h"

namespace vkc {
namespace {

constexpr int kStepsPerCycle = 10;
constexpr std::size_t kCommandLength = 11;  // "?BC" and the command number in 8 hex digits
constexpr std::size_t kFlagDigits = 8;
// The cycle runs as fast as it can while the file goes out: the next one as soon as the event
// loop has served what waits (the window's repaint, remote clients), with no pause of the timer
// between (a pause of 1 ms after every ten payloads cost the download 2 % of the wire).
constexpr int kDownloadIntervalMs = 0;
constexpr int kLongWaitMs = 2000;
constexpr int kNoDelayWaitMs = 1;

const QString kErrorCaption = QStringLiteral("Bootloader Error");

const QString kCannotOpen = QStringLiteral("Cannot open the chosen file.");
const QString kComErrorActivation = QStringLiteral("Com error during activation.");
const QString kComErrorWaitingForActivation = QStringLiteral("Com error during waiting for activation.");
const QString kComErrorClear = QStringLiteral("Com error during clear memory.");
const QString kComErrorDownload = QStringLiteral("Communication Timeout during downloading the hex file.");
const QString kComErrorChecking = QStringLiteral("Com error during checking the update memory.");
const QString kComErrorBoot = QStringLiteral("Com error during send boot command");
const QString kNotStartedLinkLost = QStringLiteral("Update not carried out: the connection was lost");
const QString kCancelledMemoryIncomplete = QStringLiteral(
    "The update was cancelled. The controller keeps its running firmware, but its update memory is incomplete.\n"
    "Please 'Reset TEC' to leave the bootloader.");
const QString kCancelledBeforeActivation =
    QStringLiteral("The update was cancelled before anything was sent to the controller.");
const QString kCancelledBeforeClear = QStringLiteral(
    "The update was cancelled. The controller keeps its running firmware.\n"
    "Please 'Reset TEC' to leave the bootloader.");

const QString kSuccess = QStringLiteral(
    "New firmware successfully downloaded and verified.\nThe device is now decrypting and installing the new "
    "firmware.\nIt will automatically reboot after this. The communication is now interrupted.\nThis takes up to "
    "60s.\n\n!!! DO NOT INTERRUPT POWER !!!");

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

BootloaderSequence::BootloaderSequence(const BootloaderControls& controls, RequestLayer& requests, LinkState& link,
                                       bool& gbButton_Bootloader, Dialogs& dialogs, std::function<QString()> helpUrl,
                                       std::function<void(const QString&)> debug, std::function<QTime()> clock)
    : controls_(controls),
      requests_(requests),
      link_(link),
      gbButton_Bootloader_(gbButton_Bootloader),
      dialogs_(dialogs),
      helpUrl_(std::move(helpUrl)),
      debug_(std::move(debug)),
      clock_(clock ? std::move(clock) : [] { return QTime::currentTime(); }) {}

void BootloaderSequence::BootloaderRun() {
  for (int step = 0; step < kStepsPerCycle; ++step) {
    if (gbButton_Bootloader_) BootloaderExec();
  }
  if (!gbButton_Bootloader_) controls_.label_BootloaderStatus.setText(outcomeText());
}

void BootloaderSequence::controllerBack(const QString& version) {
  if (status_ == BootloaderSeSoTcpStatuses::Successful && !running()) installedVersion_ = version;
}

QString BootloaderSequence::outcomeText() const {
  return firmwareOutcomeText({status_, cancelled_, endedAt_, errorText_, installedVersion_});
}

void BootloaderSequence::BootloaderExec() {
  const ScopedFlag guard(inStep_);
  switch (state_) {
    case OpenFile: return openFile();
    case Activate: return activate();
    case AwaitActivation: return awaitActivation();
    case AwaitMemoryCleared: return awaitMemoryCleared();
    case DownloadLines: return downloadLines();
    case AwaitVerification: return awaitVerification();
  }
}

void BootloaderSequence::openFile() {
  if (!source_.fopen(controls_.textBox_BootloaderPath.text())) return BootloaderErrorGeneral(kCannotOpen);
  // Checked here, on the text that goes out, before the controller leaves its firmware.
  if (const std::optional<std::uint32_t> line = firstLineThatIsNoHexRecord(source_)) {
    QString text = QString::fromStdString(notAHexRecordText(*line));
    text[0] = text[0].toUpper();
    return BootloaderErrorGeneral(text + QStringLiteral("; nothing was sent to the controller."));
  }
  source_.fseek(0);
  const std::uint32_t lineFeeds = source_.countLineFeeds();
  source_.fseek(0);
  payloads_.reset();
  Control& progress = controls_.progressBar_Bootloader;
  progress.setRange(0, static_cast<int>(std::min<std::uint32_t>(lineFeeds, INT32_MAX)));
  progress.setValue(0);
  progress.setProgressStyle(ProgressStyle::Marquee);
  status_ = BootloaderSeSoTcpStatuses::Running;
  state_ = Activate;
}

void BootloaderSequence::activate() {
  controls_.label_BootloaderStatus.setText(QStringLiteral("Activate bootloader..."));
  // Only the arrival of an answer counts here; its flags are not looked at. Error bits are caught
  // by the status query of the next step.
  if (BootloaderControl(kCommandActivate) == -1) return BootloaderErrorGeneral(kComErrorActivation);
  state_ = AwaitActivation;
}

void BootloaderSequence::awaitActivation() {
  const std::int32_t flags = BootloaderControl(kCommandStatus);
  if (flags == -1) return BootloaderErrorGeneral(kComErrorWaitingForActivation);
  if (BootloaderCheckAndOutputErrors(flags)) return;
  // Not active yet: the state stays the same, so the next step asks again. The other waiting
  // states poll in the same way.
  if (!(flags & bootflag::kActive)) return;
  Control& status = controls_.label_BootloaderStatus;
  status.setText(QStringLiteral("Clearing update memory..."));
  // The clear blocks the window for seconds: let the user read why.
  status.showNow();
  requests_.CommSetTimeout(STimeout_Long);
  const std::int32_t cleared = BootloaderControl(kCommandClear);
  // Set back before the result is examined, so the normal timeout also returns when the clear
  // command failed.
  requests_.CommSetTimeout(STimeout_Normal);
  if (cleared == -1) return BootloaderErrorGeneral(kComErrorClear);
  state_ = AwaitMemoryCleared;
}

void BootloaderSequence::awaitMemoryCleared() {
  const std::int32_t flags = BootloaderControl(kCommandStatus);
  if (flags == -1) return BootloaderErrorGeneral(kComErrorClear);
  if (BootloaderCheckAndOutputErrors(flags)) return;
  if (!(flags & bootflag::kCleared)) return;
  controls_.timer_com.setValue(kDownloadIntervalMs);
  controls_.label_BootloaderStatus.setText(QStringLiteral("Downloading hex file..."));
  controls_.progressBar_Bootloader.setProgressStyle(ProgressStyle::Continuous);
  state_ = DownloadLines;
}

void BootloaderSequence::downloadLines() {
  // With the last line sent, the file is closed at once; the verification needs only the
  // controller.
  if (payloads_.atEnd(source_)) {
    source_.fclose();
    controls_.label_BootloaderStatus.setText(QStringLiteral("Verify downloaded application..."));
    controls_.progressBar_Bootloader.setProgressStyle(ProgressStyle::Marquee);
    state_ = AwaitVerification;
    return;
  }
  const DownloadPayload payload = payloads_.next(source_);
  Control& progress = controls_.progressBar_Bootloader;
  // Advanced before the sendable test, so lines that lead to no transfer count as well and the bar
  // can reach its maximum.
  progress.setValue(progress.value() + payload.linesCounted);
  if (!payload.sendable()) return;

  const auto length = static_cast<std::uint32_t>(payload.text.size());
  const auto address = static_cast<std::uint8_t>(link_.ServiceSWAddress);
  std::optional<std::int32_t> flags;
  if (!requests_.BL_Query(address, length, payload.text.data())) flags = answeredFlags();
  // Empty after a failed query as well as after an answer without a valid flag word; both end the
  // update, since it is unknown whether the payload arrived.
  if (!flags) {
    requests_.CommError();
    return BootloaderErrorGeneral(kComErrorDownload);
  }
  // The result can be ignored: on an error the state is already reset, and nothing follows in this
  // step.
  BootloaderCheckAndOutputErrors(*flags);
}

void BootloaderSequence::awaitVerification() {
  const std::int32_t flags = BootloaderControl(kCommandStatus);
  if (flags == -1) return BootloaderErrorGeneral(kComErrorChecking);
  if (BootloaderCheckAndOutputErrors(flags)) return;
  if (!(flags & bootflag::kVerified)) return;
  // The boot command goes out in the same step that sees the verified bit. From here on the update
  // can no longer be cancelled.
  if (BootloaderControl(kCommandBoot) == -1) return BootloaderErrorGeneral(kComErrorBoot);
  succeed();
}

void BootloaderSequence::succeed() {
  gbButton_Bootloader_ = false;
  Control& progress = controls_.progressBar_Bootloader;
  progress.setValue(progress.maximum());
  progress.setProgressStyle(ProgressStyle::Continuous);
  // No cycle may run under the modal box; whoever had the timer running gets it back.
  Control& timer = controls_.timer_com;
  const bool timerWasRunning = timer.enabled();
  timer.setEnabled(false);
  if (showMessageBoxes_) {
    dialogs_.showMessage({kSuccess, QStringLiteral("Bootloader"), MessageButtons::OK, MessageIcon::Information, {}});
  }
  timer.setEnabled(timerWasRunning);
  // The download's interval stays: the controller now reboots, the next request fails and the
  // connection manager takes over with its own intervals.
  status_ = BootloaderSeSoTcpStatuses::Successful;
  endedAt_ = clock_();
  state_ = OpenFile;
}

void BootloaderSequence::linkLost() {
  if (inStep_) return;
  if (state_ == OpenFile) {
    // Asked for on the connection that is gone: it must not start on the next controller.
    if (gbButton_Bootloader_) BootloaderErrorGeneral(kNotStartedLinkLost);
    return;
  }
  BootloaderErrorGeneral(failureText());
}

bool BootloaderSequence::connectionStands() const { return link_.gbServiceComOK || link_.gbBootloaderComOK; }

bool BootloaderSequence::start() {
  if (running()) return false;
  status_ = BootloaderSeSoTcpStatuses::Running;
  errorText_.clear();
  cancelled_ = false;
  installedVersion_.clear();
  controls_.progressBar_Bootloader.setValue(0);
  gbButton_Bootloader_ = true;
  return true;
}

bool BootloaderSequence::startRemote(const QString& path) {
  // Tested before anything is changed, so a refused start leaves the path and the box setting of
  // the running update alone.
  if (running()) return false;
  controls_.textBox_BootloaderPath.setText(path);
  showMessageBoxes_ = false;
  return start();
}

BootloaderSequence::CancelResult BootloaderSequence::cancel(bool inABox) {
  if (!running()) {
    return status_ == BootloaderSeSoTcpStatuses::Successful ? CancelResult::BootCommandSent
                                                            : CancelResult::NothingRunning;
  }
  // What the controller was told so far decides what the user has to do about it; nothing of
  // the new firmware is installed in any case.
  const QString& text = state_ <= Activate            ? kCancelledBeforeActivation
                        : state_ == AwaitActivation ? kCancelledBeforeClear
                                                    : kCancelledMemoryIncomplete;
  BootloaderErrorSetState();
  errorText_ = generalErrorText(text);
  cancelled_ = true;
  controls_.label_BootloaderStatus.setText(outcomeText());
  if (inABox && showMessageBoxes_) {
    dialogs_.showMessage({errorText_, kErrorCaption, MessageButtons::OK, MessageIcon::Warning, {}});
  }
  return CancelResult::Cancelled;
}

// Sends one command and returns the flag word of the answer, or -1 when none came. Command 2 goes
// out as "?BC00000002"; the twelfth byte of the buffer stays the terminating zero.
std::int32_t BootloaderSequence::BootloaderControl(std::uint32_t command) {
  char payload[kCommandLength + 1] = "?BC";
  AddUlHex(payload + 3, command);
  const auto address = static_cast<std::uint8_t>(link_.ServiceSWAddress);
  std::optional<std::int32_t> flags;
  if (!requests_.BL_Query(address, kCommandLength, payload)) flags = answeredFlags();
  if (flags) return *flags;
  // The run is switched off before the link error is reported. As state_ is lost by this, each
  // caller supplies the message of its own stage.
  BootloaderErrorSetState();
  requests_.CommError();
  return -1;
}

// Demands eight hex digits before converting, so any other reply counts as no answer and is not
// taken for flags. "00000003" gives 3, active and cleared.
std::optional<std::int32_t> BootloaderSequence::answeredFlags() {
  const char* data = requests_.USB_FrameData();
  for (std::size_t i = 0; i < kFlagDigits; ++i) {
    // The data ends with a zero, so a short answer stops here before its end.
    if (!isHexDigit(data[i])) {
      debug(QStringLiteral("Bootloader answer without status flags: ") + QString::fromLatin1(data));
      return std::nullopt;
    }
  }
  return static_cast<std::int32_t>(HexToUl(data));
}

// True means that an error bit was set, the user was told and the run is over, so a waiting state
// must return at once. The message is kept in errorText_ even when no box is shown.
bool BootloaderSequence::BootloaderCheckAndOutputErrors(std::int32_t flags) {
  const std::optional<QString> message = flagErrorMessage(flags);
  if (!message) return false;
  errorText_ = flagErrorText(flags, *message);
  if (showMessageBoxes_) {
    const QString url = helpUrl_ ? helpUrl_() : QString();
    // Without a page to open, a Help button would do nothing.
    dialogs_.showMessage({errorText_, kErrorCaption, url.isEmpty() ? MessageButtons::OK : MessageButtons::OKHelp,
                          MessageIcon::Error, url});
  }
  BootloaderErrorSetState();
  return true;
}

void BootloaderSequence::BootloaderErrorGeneral(const QString& text) {
  // Reset first, so the file is closed and the run switched off while the modal box is open.
  BootloaderErrorSetState();
  errorText_ = generalErrorText(text);
  if (showMessageBoxes_) {
    dialogs_.showMessage({errorText_, kErrorCaption, MessageButtons::OK, MessageIcon::Error, {}});
  }
}

void BootloaderSequence::BootloaderErrorSetState() {
  source_.fclose();
  state_ = OpenFile;
  controls_.timer_com.setValue(normalWaitingIntervalMs());
  gbButton_Bootloader_ = false;
  controls_.progressBar_Bootloader.setValue(0);
  controls_.progressBar_Bootloader.setProgressStyle(ProgressStyle::Continuous);
  status_ = BootloaderSeSoTcpStatuses::Error;
  endedAt_ = clock_();
}

QString BootloaderSequence::failureText() const {
  switch (state_) {
    case Activate: return kComErrorActivation;
    case AwaitActivation: return kComErrorWaitingForActivation;
    case AwaitMemoryCleared: return kComErrorClear;
    case DownloadLines: return kComErrorDownload;
    case AwaitVerification: return kComErrorChecking;
    case OpenFile: break;
  }
  // Also the answer for OpenFile, though linkLost() returns before asking in that state.
  return kCannotOpen;
}

int BootloaderSequence::normalWaitingIntervalMs() const {
  // The USB waiting time would slow an Ethernet connection that still stands to one cycle in
  // two seconds until the next reconnection.
  if (link_.ConETH) return ConnectionManager::kEthernetCycleMs;
  return link_.SeSoTCP_NoUSBDelay ? kNoDelayWaitMs : kLongWaitMs;
}

void BootloaderSequence::debug(const QString& line) const {
  if (debug_) debug_(line);
}

}  // namespace vkc
