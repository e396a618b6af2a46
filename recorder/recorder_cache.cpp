/*
 * Keeps samples in a ring that overwrites its oldest slot and stamps them in a separate pass.
 * Values gather by id in one slot until its channels are complete. The time base is set once;
 * later batches continue from it while the step is nudged toward the clock. The search for the
 * newest complete point must run before a read, which relies on the end and count it left.
 */
#include "recorder/recorder_cache.h"

#include <cmath>
#include <limits>

namespace vkc {

RecorderCache::RecorderCache(Clock clock) : clock_(std::move(clock)) { DSO_ClearCache(); }

void RecorderCache::DSO_AddDataPointToCache(int channel, std::uint16_t id, float value) {
  const auto k = static_cast<std::size_t>(channel);
  if (const std::int32_t slot = firstSlot_[id]; slot >= 0) {
    auto& p = points_[static_cast<std::size_t>(slot)];
    p.Value[k] = value;
    p.ValueSet[k] = true;
    return;
  }
  auto& p = points_[static_cast<std::size_t>(writePos_)];
  // The slot's former id must lose its entry, or a late value for it would land in the new sample.
  if (p.Id >= 0) firstSlot_[static_cast<std::size_t>(p.Id)] = -1;
  firstSlot_[id] = writePos_;
  p.ValueSet.fill(false);
  p.TimeValid = false;
  p.Id = id;
  p.Value[k] = value;
  p.ValueSet[k] = true;
  if (++writePos_ == kDsoCacheSize) {
    writePos_ = 0;
    wrapped_ = true;
  }
}

void RecorderCache::DSO_FillFirstDateTime(double timeStep) {
  if (timeBaseSet_ || writePos_ == 0) return;
  firstDateTime_ = clock_();
  timeOffset_ = 0.0;
  timeStep_ = timeStep;
  for (int i = 0; i < writePos_; ++i) {
    auto& p = points_[static_cast<std::size_t>(i)];
    // The last point gets the present time: 3 points at 0.01 s lie 20, 10 and 0 ms back.
    p.PointTime = firstDateTime_ - std::llround((writePos_ - i - 1) * timeStep_ * 1000.0);
    p.TimeValid = true;
  }
  timeAssignPos_ = writePos_;
  timeBaseSet_ = true;
}

bool RecorderCache::DSO_AssignDateTimeToCache() {
  if (!timeBaseSet_) return false;
  int n = writePos_ - timeAssignPos_;
  if (n < 0) n += kDsoCacheSize;
  if (n < 10) return false;
  const double expected = static_cast<double>(firstDateTime_) + (n * timeStep_ + timeOffset_) * 1000.0;
  const double drift = (static_cast<double>(clock_()) - expected) / 1000.0;
  // Only a hundredth of the drift is spread over the batch, so the rate shifts gently: 10 points
  // at 0.01 s with a drift of 0.1 s raise the step to 0.0101 s.
  timeStep_ += 0.01 * drift / n;
  int slot = timeAssignPos_;
  for (int j = 0; j < n; ++j) {
    timeOffset_ += timeStep_;
    auto& p = points_[static_cast<std::size_t>(slot)];
    p.PointTime = firstDateTime_ + std::llround(timeOffset_ * 1000.0);
    p.TimeValid = true;
    if (++slot == kDsoCacheSize) slot = 0;
  }
  timeAssignPos_ = (timeAssignPos_ + n) % kDsoCacheSize;
  return true;
}

void RecorderCache::DSO_FindNewestFullySetPos() {
  int s = writePos_ - 1;
  for (int passed = 0; passed <= kDsoCacheSize; ++passed) {
    if (s < 0) s = kDsoCacheSize - 1;
    if (points_[static_cast<std::size_t>(s)].fullySet()) {
      newestEnd_ = (s + 1) % kDsoCacheSize;
      // After a wrap every slot but the skipped newest ones counts: 2 skipped leave 10998.
      nrOfPoints_ = wrapped_ ? kDsoCacheSize - passed : s + 1;
      return;
    }
    --s;
  }
  nrOfPoints_ = 0;
}

int RecorderCache::DSO_GetNewestData(std::span<const sDSO_CachePoint*> out, int count) const {
  if (nrOfPoints_ == 0) return 0;
  const int n = std::min({count, nrOfPoints_, static_cast<int>(out.size())});
  int slot = newestEnd_ - n;
  // With newestEnd_ 2 and n 5 the read starts at slot 10997 and ends at slot 1.
  if (slot < 0) slot += kDsoCacheSize;
  for (int j = 0; j < n; ++j) {
    out[static_cast<std::size_t>(j)] = &points_[static_cast<std::size_t>(slot)];
    if (++slot == kDsoCacheSize) slot = 0;
  }
  return n;
}

void RecorderCache::DSO_ClearCache() {
  firstDateTime_ = 0;
  timeOffset_ = 0.0;
  timeStep_ = 0.0;
  timeBaseSet_ = false;
  wrapped_ = false;
  timeAssignPos_ = 0;
  writePos_ = 0;
  CsvPos = 0;
  nrOfPoints_ = 0;
  for (auto& p : points_) {
    p.Id = -1;
    p.PointTime = 0;
    p.TimeValid = false;
    p.ValueSet.fill(false);
    p.Value.fill(std::numeric_limits<float>::quiet_NaN());
  }
  // The table has no initial values of its own, so the constructor depends on this fill.
  firstSlot_.fill(-1);
}

}  // namespace vkc
