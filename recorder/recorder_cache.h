#pragma once
// `DSO_Cache`: the last 11,000 samples of the controller's recorder, six channel values each,
// with time stamps on the PC clock. The recorder step fills it; the fast chart, the real-time
// log and the remote interface read it between steps, on the same thread.
//
// Times are milliseconds since the epoch (shown in local time); the clock is injected so the
// time base and its correction can be tested without waiting.

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace vkc {

inline constexpr int kDsoCacheSize = 11000;
inline constexpr int kDsoChannels = 6;
inline constexpr int kDsoIdCount = 65536;

struct sDSO_CachePoint {
  bool TimeValid = false;
  qint64 PointTime = 0;  // ms since the epoch
  std::int32_t Id = -1;
  std::array<float, kDsoChannels> Value{};
  std::array<bool, kDsoChannels> ValueSet{};

  bool fullySet() const {
    if (!TimeValid) return false;
    for (bool set : ValueSet) {
      if (!set) return false;
    }
    return true;
  }
};

class RecorderCache {
 public:
  using Clock = std::function<qint64()>;  // now, ms since the epoch

  explicit RecorderCache(Clock clock);

  // Fields shared with the real-time log.
  bool CsvFirstRowPending = false;
  std::int32_t CsvRowCount = 0;
  std::int32_t CsvPos = 0;

  bool TimeBaseSet() const { return timeBaseSet_; }
  qint64 FirstDateTime() const { return firstDateTime_; }
  double TimeStep() const { return timeStep_; }
  double TimeOffset() const { return timeOffset_; }
  std::int32_t NrOfPoints() const { return nrOfPoints_; }
  std::int32_t WritePos() const { return writePos_; }
  bool Wrapped() const { return wrapped_; }
  std::int32_t TimeAssignPos() const { return timeAssignPos_; }
  std::int32_t NewestEnd() const { return newestEnd_; }
  const sDSO_CachePoint& point(int slot) const { return points_[static_cast<std::size_t>(slot)]; }

  // Channel k (0-based) of the sample `id`: into the first slot holding the id, else a new slot.
  void DSO_AddDataPointToCache(int channel, std::uint16_t id, float value);
  // Sets the time base at the first points; `timeStep` is the nominal period in seconds.
  void DSO_FillFirstDateTime(double timeStep);
  // Stamps new points in batches of at least ten; returns true when it stamped (the rate moved).
  bool DSO_AssignDateTimeToCache();
  void DSO_FindNewestFullySetPos();
  // The newest fully set points, at most `count`, oldest first; returns how many.
  int DSO_GetNewestData(std::span<const sDSO_CachePoint*> out, int count) const;
  void DSO_ClearCache();

 private:
  Clock clock_;
  bool timeBaseSet_ = false;
  qint64 firstDateTime_ = 0;
  double timeStep_ = 0.0;
  double timeOffset_ = 0.0;
  std::int32_t nrOfPoints_ = 0;
  std::int32_t writePos_ = 0;
  bool wrapped_ = false;
  std::int32_t timeAssignPos_ = 0;
  std::int32_t newestEnd_ = 0;
  std::array<sDSO_CachePoint, kDsoCacheSize> points_;
  // The slot holding each id, or -1: a slot is only ever taken by an id no slot holds, so an
  // id is in at most one slot and this is the first one in slot order; one look-up per value.
  std::array<std::int32_t, kDsoIdCount> firstSlot_;
};

}  // namespace vkc
