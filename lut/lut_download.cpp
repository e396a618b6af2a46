/*
 * Sends a private copy of the loaded table to the controller as a small state machine. request()
 * raises a flag, and the next idle call of LUT_DownloadManager() takes it up in start(). Later
 * calls send one page each until the records are covered, then the check that decides success.
 * Both kinds of request go through LUT_DownloadPage(), whose answer moves the state on, repeats
 * the step or leads to end(). `sending_` is set while the state is not Idle, and the send steps
 * dereference it without a test.
 */
#include "lut/lut_download.h"

#include "controls/control.h"
#include "controls/debug_output.h"
#include "link/frame_codec.h"
#include "link/request_layer.h"
#include "lut/lut_table.h"

namespace vkc {
namespace {

constexpr std::uint8_t kPageAccepted = 2;
constexpr std::uint8_t kBusy = 1;
// Integer form of 99 * 32 * pages / records: multiplying before dividing keeps the fraction that
// pages / records would lose.
constexpr std::uint8_t kTableAccepted = 0;
// The bar runs to 99 while pages go out (99 x 32 per page and record); 100 is the check.
constexpr std::uint64_t kProgressPerPageAndRecord = 3168;

constexpr char kCommunicationTimeout[] = "Communication Timeout. Please Try again.";
constexpr char kUnexpectedStatus[] = "Error. Unexpected Status. Please Try again.";
constexpr char kBusyWaiting[] = "Device is Busy. Waiting...";
constexpr char kBusyTooLong[] = "Device stayed busy. Please Try again.";

}  // namespace

LutDownload::LutDownload(LutDownloadControls controls, const LutTable& table, bool& downloadFlag,
                         RequestLayer& requests, DebugOutput& debug)
    : controls_(controls), table_(table), downloadFlag_(downloadFlag), requests_(requests), debug_(debug) {}

LutDownload::~LutDownload() = default;

void LutDownload::request() {
  if (state_ == State::Idle && table_.LUT_NrOfRecords > 0) showStarting();
  downloadFlag_ = true;
}

void LutDownload::showStarting() {
  controls_.progressBar.setValue(1);
  controls_.info.setText(QStringLiteral("Start Erasing..."));
}

void LutDownload::LUT_DownloadManager() {
  switch (state_) {
    case State::Idle:
      if (downloadFlag_) start();
      break;
    case State::SendingPages: sendPage(); break;
    case State::AwaitingCheck: sendCheck(); break;
  }
}

// Sends nothing itself; page 0 goes out in the next call. The flag is lowered before the
// empty-table test, so a request without a table is answered once and not again in every cycle.
void LutDownload::start() {
  downloadFlag_ = false;
  // Nothing loaded (no load has succeeded yet): there is nothing to send, and no count to
  // measure the progress by.
  if (table_.LUT_NrOfRecords == 0) {
    controls_.info.setText(QStringLiteral("No Lookup Table loaded. Please load a CSV File first."));
    return;
  }
  // A copy, because a later load rewrites `table_` in place and would mix two files in one
  // download.
  sending_ = std::make_unique<LutTable>(table_);
  showStarting();
  pageCounter_ = 0;
  busyAnswers_ = 0;
  state_ = State::SendingPages;
}

void LutDownload::sendPage() {
  const std::uint8_t answer = LUT_DownloadPage(*sending_, pageCounter_, kLutPageCommand);
  controls_.info.setText(QStringLiteral("Downloading..."));
  // Any other answer breaks the run of busy ones, so AwaitingCheck also begins with a count of 0.
  if (answer != kBusy) busyAnswers_ = 0;
  switch (answer) {
    case kPageAccepted: {
      ++pageCounter_;
      const std::uint64_t records = sending_->LUT_NrOfRecords;
      // With 64 records the two pages give 3168 / 64 = 49 and then 99. With 40 records the second
      // page gives 6336 / 40 = 158, because its unused records count too; hence the cap below, and
      // the 99 set once the last page is through.
      const std::uint64_t progress = pageCounter_ * kProgressPerPageAndRecord / records;
      controls_.progressBar.setValue(progress >= 100 ? 100 : static_cast<int>(progress));
      // Rounds up to whole pages: 33 records need a second page, since 1 * 32 < 33.
      if (std::uint64_t{pageCounter_} * LutTable::kRecordsPerPage >= records) {
        controls_.progressBar.setValue(99);
        controls_.info.setText(QStringLiteral("Analyzing Data..."));
        state_ = State::AwaitingCheck;
      }
      break;
    }
    // pageCounter_ stays as it is, so the next cycle sends the same page again.
    case kBusy: busyAnswer(); break;
    case kLutQueryFailed: end(kCommunicationTimeout); break;
    default: unexpected("page"); break;
  }
}

void LutDownload::sendCheck() {
  const std::uint8_t answer = LUT_DownloadPage(*sending_, 0, kLutCheckCommand);
  switch (answer) {
    case kTableAccepted:
      controls_.progressBar.setValue(100);
      end("Download Successful");
      break;
    case kBusy: busyAnswer(); break;
    case kLutQueryFailed: end(kCommunicationTimeout); break;
    default: unexpected("table check"); break;
  }
}

void LutDownload::busyAnswer() {
  // Answers 1 to 599 in a row wait for another cycle; the 600th ends the download.
  if (++busyAnswers_ < kMaxBusyAnswers) {
    controls_.info.setText(QLatin1String(kBusyWaiting));
    return;
  }
  debug_.DebugMsg(QStringLiteral("LUT download: the controller answered busy %1 times in a row").arg(busyAnswers_));
  end(kBusyTooLong);
}

void LutDownload::unexpected(const char* request) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside the controller's answer
  // is not taken for a placeholder.
  debug_.DebugMsg(QStringLiteral("LUT download: unexpected answer \"%1\" to the %2")
                      .arg(QString::fromLatin1(requests_.USB_FrameData()), QLatin1String(request)));
  end(kUnexpectedStatus);
}

// May run twice for one failure, through linkLost() and then through the failed step; the second
// call changes nothing further.
void LutDownload::end(const char* infoText) {
  controls_.info.setText(QLatin1String(infoText));
  state_ = State::Idle;
  sending_.reset();
}

void LutDownload::linkLost() {
  if (state_ != State::Idle) end(kCommunicationTimeout);
}

std::uint8_t LutDownload::LUT_DownloadPage(const LutTable& table, std::uint32_t page, int command) {
  // "?LT1", page number (8), the page's 256 bytes (512); or "?LT2".
  char payload[4 + 8 + 2 * LutTable::kPageBytes];
  std::uint32_t length = 4;
  payload[0] = '?';
  payload[1] = 'L';
  payload[2] = 'T';
  if (command == kLutPageCommand) {
    payload[3] = '1';
    AddUlHex(payload + 4, page);
    const std::array<std::uint8_t, LutTable::kPageBytes> bytes = table.pageBytes(page);
    AddScArrayHex(payload + 12, bytes.data(), bytes.size());
    // 524 characters for a page, against 4 for the check, which leaves the rest of the buffer
    // unset.
    length = sizeof payload;
  } else {
    payload[3] = '2';
  }
  const auto address = static_cast<std::uint8_t>(requests_.state().ServiceSWAddress);
  if (requests_.Control_Query(address, length, payload)) {
    // If this reaches linkLost() through an observer, `sending_` is released and `table` dangles,
    // so nothing may read `table` after this call.
    requests_.CommError();
    return kLutQueryFailed;
  }
  const char digit = requests_.USB_FrameData()[0];
  const bool isHex = (digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F') || (digit >= 'a' && digit <= 'f');
  if (!isHex) return kLutNoAnswerDigit;
  // A hex digit is at most 15 and cannot collide with the two special answers 254 and 255.
  return HEXtoNr(digit);
}

}  // namespace vkc
