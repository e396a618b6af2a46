#include "recorder/recorder_reader.h"

#include <cstdio>
#include <cstring>

#include "feature/request_flags.h"
#include "link/frame_codec.h"
#include "link/link_state.h"
#include "link/request_layer.h"

namespace vkc {
namespace {

constexpr int kMaxValuesPerQuery = 50;

}  // namespace

double DSO_GetTimeStep(const QString& controlSpeedText, const QString& deviceTypeText) {
  if (controlSpeedText == QLatin1String("10Hz")) return 0.1;
  if (controlSpeedText == QLatin1String("1Hz")) return 1.0;
  if (controlSpeedText == QLatin1String("80Hz/90Hz")) {
    // Periods of about 11.1 ms for 90 Hz and 12.5 ms for 80 Hz.
    return deviceTypeText.trimmed() == QLatin1String("4412") ? 1.0 / 90.0 : 1.0 / 80.0;
  }
  return 0.0;
}

RecorderReader::RecorderReader(RecorderCache& cache, RequestLayer& requests, const LinkState& link,
                               const RequestFlags& flags, Hooks hooks)
    : cache_(cache), requests_(requests), link_(link), flags_(flags), hooks_(std::move(hooks)) {}

bool RecorderReader::query(const char* payload, std::uint32_t length) {
  // Control_Query returns true on failure; the result is turned round here, so true means success
  // for the callers.
  if (!requests_.Control_Query(static_cast<std::uint8_t>(link_.ServiceSWAddress), length, payload)) return true;
  requests_.CommError();
  return false;
}

bool RecorderReader::DSO_GetCurrentReadPtr() {
  if (!query("?RSCC560100", 11)) return false;
  const std::uint16_t position = static_cast<std::uint16_t>(HexToUi(requests_.USB_FrameData()));
  // The channels start from one common position and then advance separately in DSO_GetData.
  readPos_.fill(position);
  return true;
}

std::chrono::milliseconds RecorderReader::now() const {
  if (hooks_.now) return hooks_.now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

bool RecorderReader::DSO_GetData(int channel, std::chrono::milliseconds stepStart) {
  std::uint16_t& readPos = readPos_[static_cast<std::size_t>(channel)];
  for (int queries = 0; link_.gbServiceComOK; ++queries) {
    if (queries == kMaxQueriesPerChannel || (queries > 0 && now() - stepStart >= kStepTime)) break;
    char payload[20];
    std::snprintf(payload, sizeof payload, "?RSCC56%02X01%04X%04X", channel + 1, readPos, kMaxValuesPerQuery);
    if (!query(payload, 19)) return false;
    const char* data = requests_.USB_FrameData();
    const std::size_t length = std::strlen(data);
    if (length < 10) return false;  // not the recorder's answer: treat as a failed step
    const auto next = static_cast<std::uint16_t>(HexToUi(data));
    const bool more = HexToUc(data + 4) == 1;
    // Never read past what arrived, whatever the count says.
    const std::size_t n = std::min<std::size_t>(HexToUi(data + 6), (length - 10) / 8);
    for (std::size_t j = 0; j < n; ++j) {
      cache_.DSO_AddDataPointToCache(channel, static_cast<std::uint16_t>(readPos + j), HexToFloat(data + 10 + 8 * j));
    }
    readPos = next;
    if (!more) break;
  }
  return true;
}

void RecorderReader::DSO_Run() {
  if (!link_.gbServiceComOK) status_ = 0;
  if (flags_.gbButton_Bootloader) return;
  bool ok = true;
  if (status_ == 0) {
    if (link_.gbServiceComOK) {
      cacheIsCleared_ = false;
      ok = DSO_GetCurrentReadPtr();
      if (ok) status_ = 1;
    } else {
      if (!cacheIsCleared_) {
        cache_.DSO_ClearCache();
        cacheIsCleared_ = true;
      }
      if (hooks_.writeConnectionLost) hooks_.writeConnectionLost();
    }
  } else {
    const std::chrono::milliseconds stepStart = now();
    for (int k = 0; k < kDsoChannels && ok; ++k) ok = DSO_GetData(k, stepStart);
    if (ok) {
      cache_.DSO_FillFirstDateTime(hooks_.nominalPeriod ? hooks_.nominalPeriod() : 0.0);
      if (cache_.DSO_AssignDateTimeToCache() && hooks_.showRate && cache_.TimeStep() != 0.0) {
        hooks_.showRate(1.0 / cache_.TimeStep());
      }
      cache_.DSO_FindNewestFullySetPos();
      if (hooks_.showPointsInCache) hooks_.showPointsInCache(cache_.NrOfPoints());
      if (hooks_.writeNewRows) hooks_.writeNewRows();
    }
  }
  if (!ok) {
    status_ = 0;
    if (hooks_.debug) hooks_.debug(QStringLiteral("Exception in DSO"));
  }
  if (!link_.gbServiceComOK) status_ = 0;
}

}  // namespace vkc
