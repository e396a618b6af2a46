#pragma once
// The download of a loaded lookup table into the controller, one step per communication
// cycle: pages of 32 records ("?LT1"), then the controller's check of the whole table
// ("?LT2"), with the progress bar and the info texts of the "Lookup Table" page.

#include <cstdint>
#include <memory>

namespace vkc {

class Control;
class DebugOutput;
class RequestLayer;
struct LutTable;

// Commands of `LUT_DownloadPage`.
inline constexpr int kLutPageCommand = 1;
inline constexpr int kLutCheckCommand = 2;
// Answers of `LUT_DownloadPage` besides the controller's digit.
inline constexpr std::uint8_t kLutQueryFailed = 255;
inline constexpr std::uint8_t kLutNoAnswerDigit = 254;

struct LutDownloadControls {
  Control& progressBar;  // progressBar_LUT_Download
  Control& info;         // label_LUT_Download_Info
};

class LutDownload {
 public:
  enum class State { Idle = 0, SendingPages = 1, AwaitingCheck = 2 };

  // A busy answer puts the request off to the next cycle, but a controller that never stops
  // answering busy would hold the download, and every later one, for good: after this many
  // busy answers in a row (a minute at the usual cycle of 100 ms) the download ends.
  static constexpr std::uint32_t kMaxBusyAnswers = 600;

  // `table` is the loaded table; a download sends it as it was when the download started.
  LutDownload(LutDownloadControls controls, const LutTable& table, bool& downloadFlag, RequestLayer& requests,
              DebugOutput& debug);
  ~LutDownload();

  // "Download": raises the request, and when no download runs shows at once that one starts,
  // so nobody (a program polling the status least of all) reads the last download's outcome
  // as this one's. A request while one runs stays raised and follows it.
  void request();
  // One step.
  void LUT_DownloadManager();
  // The link broke: a running download cannot go on where it was (the controller may have
  // restarted and lost the pages), so it ends and the user starts it again.
  void linkLost();

  State state() const { return state_; }
  // A download runs, or has been asked for and not yet begun.
  bool busy() const { return state_ != State::Idle || downloadFlag_; }

  // Sends page `page` of `table` (command 1) or the check (command 2). Returns the
  // controller's answer digit, kLutNoAnswerDigit when the answer does not start with one, or
  // kLutQueryFailed when the query failed (the connection is then declared lost).
  std::uint8_t LUT_DownloadPage(const LutTable& table, std::uint32_t page, int command);

 private:
  void start();
  void showStarting();
  void sendPage();
  void sendCheck();
  // Ends the download after an answer it cannot use; the answer goes to the debug output.
  void unexpected(const char* request);
  void end(const char* infoText);
  // A busy answer: the request is repeated in the next cycle, unless the controller has been
  // busy for too long.
  void busyAnswer();

  LutDownloadControls controls_;
  const LutTable& table_;
  bool& downloadFlag_;
  RequestLayer& requests_;
  DebugOutput& debug_;
  State state_ = State::Idle;
  std::uint32_t pageCounter_ = 0;
  std::uint32_t busyAnswers_ = 0;  // in a row
  std::unique_ptr<LutTable> sending_;  // the table being downloaded
};

}  // namespace vkc
