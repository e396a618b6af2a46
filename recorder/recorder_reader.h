#pragma once
// `DSO_Run`: one step of the recorder per communication cycle. Once connected it reads the
// recorder's position, then drains the six channels into the cache in every cycle, stamps
// the new points and lets the real-time log write; with the connection down it clears the
// cache once and lets the log record the loss. It stands still while a firmware update is
// requested or running.

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "recorder/recorder_cache.h"

namespace vkc {

class RequestLayer;
struct LinkState;
struct RequestFlags;

// `DSO_GetTimeStep`: the nominal period in seconds from the control-speed text of channel 1
// and the device type shown; 0 for a text it does not know (such as "?" before the first read).
double DSO_GetTimeStep(const QString& controlSpeedText, const QString& deviceTypeText);

class RecorderReader {
 public:
  struct Hooks {
    std::function<double()> nominalPeriod;
    std::function<void(double hz)> showRate;           // after a batch was stamped
    std::function<void(int points)> showPointsInCache;
    std::function<void()> writeNewRows;                // DSO_CsvWriteValuesDown
    std::function<void()> writeConnectionLost;         // DSO_CsvWriteConnectionLost
    std::function<void(const QString& line)> debug;
    // The clock a step's time is measured on; the system's steady clock when empty.
    std::function<std::chrono::milliseconds()> now;
  };

  // A channel is drained while the recorder says more data waits, but that byte is the
  // controller's word: one that always says so would keep the step asking for ever and the
  // window frozen. So one step asks each channel at most kMaxQueriesPerChannel times, and
  // beyond the first query of a channel only while the step has lasted less than kStepTime.
  // What is left waits in the recorder for the next step.
  static constexpr int kMaxQueriesPerChannel = 10;
  static constexpr std::chrono::milliseconds kStepTime{250};

  RecorderReader(RecorderCache& cache, RequestLayer& requests, const LinkState& link, const RequestFlags& flags,
                 Hooks hooks);

  void DSO_Run();

  int status() const { return status_; }

 private:
  // False on a failed request (after the communication-error handling ran).
  bool DSO_GetCurrentReadPtr();
  bool DSO_GetData(int channel, std::chrono::milliseconds stepStart);
  std::chrono::milliseconds now() const;
  bool query(const char* payload, std::uint32_t length);

  RecorderCache& cache_;
  RequestLayer& requests_;
  const LinkState& link_;
  const RequestFlags& flags_;
  Hooks hooks_;
  std::array<std::uint16_t, kDsoChannels> readPos_{};  // dSO_QueryData
  int status_ = 0;
  bool cacheIsCleared_ = false;
};

}  // namespace vkc
