// The recorder cache: points from channel values, the time base and its batch correction,
// the ring and id wrap, the newest fully set point and the newest data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "recorder/recorder_cache.h"
#include "recorder/recorder_reader.h"

namespace vkc {
namespace {

struct CacheFixture {
  qint64 now = 1'700'000'000'000;
  std::unique_ptr<RecorderCache> cache = std::make_unique<RecorderCache>([this] { return now; });

  // Every channel of ids [first, first + count), values id * 10 + channel.
  void addFull(int first, int count) {
    for (int k = 0; k < kDsoChannels; ++k) {
      for (int j = 0; j < count; ++j) {
        const auto id = static_cast<std::uint16_t>(first + j);
        cache->DSO_AddDataPointToCache(k, id, static_cast<float>(id * 10 + k));
      }
    }
  }
  // As the recorder steps would: a time base at the first points, then stamped batches.
  void record(int first, int count, int perStep = 90) {
    for (int done = 0; done < count; done += perStep) {
      addFull(first + done, std::min(perStep, count - done));
      now += 1000;
      cache->DSO_FillFirstDateTime(1.0 / 90.0);
      cache->DSO_AssignDateTimeToCache();
    }
    cache->DSO_FindNewestFullySetPos();
  }
};

TEST(RecorderCache, SixChannelsOfOneIdMakeOnePointFullOnlyOnceStamped) {
  CacheFixture f;
  for (int k = 0; k < kDsoChannels; ++k) {
    f.cache->DSO_AddDataPointToCache(k, 4711, 1.5f + static_cast<float>(k));
    f.cache->DSO_AddDataPointToCache(k, 4712, 2.5f);  // interleaved with the next sample
  }
  EXPECT_EQ(f.cache->WritePos(), 2);
  const sDSO_CachePoint& p = f.cache->point(0);
  EXPECT_EQ(p.Id, 4711);
  EXPECT_FLOAT_EQ(p.Value[5], 6.5f);
  EXPECT_FALSE(p.fullySet());
  f.cache->DSO_FindNewestFullySetPos();
  EXPECT_EQ(f.cache->NrOfPoints(), 0);

  f.cache->DSO_FillFirstDateTime(0.1);
  EXPECT_TRUE(p.fullySet());
  // The newest point gets the present time, the older one a nominal period before it.
  EXPECT_EQ(f.cache->point(1).PointTime, f.now);
  EXPECT_EQ(p.PointTime, f.now - 100);
  f.cache->DSO_FindNewestFullySetPos();
  EXPECT_EQ(f.cache->NrOfPoints(), 2);
  EXPECT_EQ(f.cache->NewestEnd(), 2);
}

TEST(RecorderCache, NewPointsAreStampedInBatchesOfTenWithTheClockCorrection) {
  CacheFixture f;
  f.addFull(100, 1);
  f.cache->DSO_FillFirstDateTime(0.1);
  const qint64 base = f.now;

  f.addFull(101, 9);
  f.now += 900;
  EXPECT_FALSE(f.cache->DSO_AssignDateTimeToCache());
  EXPECT_FALSE(f.cache->point(9).TimeValid);
  EXPECT_EQ(f.cache->TimeAssignPos(), 1);

  // The tenth point starts the batch. The PC clock ran 0.5 s ahead of ten nominal periods.
  f.addFull(110, 1);
  f.now = base + 1500;
  EXPECT_TRUE(f.cache->DSO_AssignDateTimeToCache());
  const double step = 0.1 + 0.01 * 0.5 / 10;
  EXPECT_DOUBLE_EQ(f.cache->TimeStep(), step);
  EXPECT_NEAR(f.cache->TimeOffset(), 10 * step, 1e-12);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_TRUE(f.cache->point(i).TimeValid);
    EXPECT_EQ(f.cache->point(i).PointTime, base + std::llround(i * step * 1000.0)) << i;
  }
  EXPECT_EQ(f.cache->TimeAssignPos(), 11);
}

TEST(RecorderCache, RingWrapsAt11000AndIdsAt65536) {
  CacheFixture f;
  f.record(65536 - 10999, 10999);  // ids 54537 .. 65535
  EXPECT_EQ(f.cache->WritePos(), 10999);
  EXPECT_FALSE(f.cache->Wrapped());
  f.record(0, 1);  // id 65535 + 1 wraps to 0; the last slot
  EXPECT_EQ(f.cache->point(10999).Id, 0);
  EXPECT_EQ(f.cache->WritePos(), 0);
  EXPECT_TRUE(f.cache->Wrapped());

  // The next new id takes the oldest slot; a value for an id still in the cache goes to its slot.
  f.cache->DSO_AddDataPointToCache(2, 1, 42.0f);
  EXPECT_EQ(f.cache->point(0).Id, 1);
  EXPECT_FALSE(f.cache->point(0).ValueSet[0]);
  EXPECT_TRUE(f.cache->point(0).ValueSet[2]);
  f.cache->DSO_AddDataPointToCache(3, 65535, 7.0f);
  EXPECT_EQ(f.cache->WritePos(), 1);
  EXPECT_FLOAT_EQ(f.cache->point(10998).Value[3], 7.0f);
  // The id that lost its slot is new again.
  f.cache->DSO_AddDataPointToCache(0, static_cast<std::uint16_t>(65536 - 10999), 1.0f);
  EXPECT_EQ(f.cache->WritePos(), 2);
  EXPECT_EQ(f.cache->point(1).Id, 65536 - 10999);

  f.cache->DSO_FindNewestFullySetPos();
  // Slots 1 and 0 are not fully set, nor is slot 10999 (id 0, a batch of one, unstamped): the
  // walk passes over the three and counts every older slot as available.
  EXPECT_EQ(f.cache->NewestEnd(), 10999);
  EXPECT_EQ(f.cache->NrOfPoints(), 11000 - 3);
}

TEST(RecorderCache, NewestDataDeliversWhatIsAvailableOldestFirst) {
  CacheFixture f;
  std::vector<const sDSO_CachePoint*> out(1000);
  EXPECT_EQ(f.cache->DSO_GetNewestData(out, 1000), 0);

  f.addFull(500, 300);
  f.cache->DSO_FillFirstDateTime(0.01);
  f.cache->DSO_FindNewestFullySetPos();
  ASSERT_EQ(f.cache->DSO_GetNewestData(out, 1000), 300);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)]->Id, 500 + i);
  EXPECT_LT(out[0]->PointTime, out[299]->PointTime);

  ASSERT_EQ(f.cache->DSO_GetNewestData(out, 5), 5);
  EXPECT_EQ(out[0]->Id, 795);
  EXPECT_EQ(out[4]->Id, 799);
}

TEST(RecorderCache, NewestDataAcrossTheRingEnd) {
  CacheFixture f;
  f.record(0, 11005);
  EXPECT_EQ(f.cache->NrOfPoints(), 11000);
  std::vector<const sDSO_CachePoint*> out(10);
  ASSERT_EQ(f.cache->DSO_GetNewestData(out, 10), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)]->Id, 10995 + i);
}

TEST(RecorderCache, ClearingEmptiesButKeepsTheLogCounters) {
  CacheFixture f;
  f.addFull(1, 20);
  f.cache->DSO_FillFirstDateTime(0.1);
  f.cache->CsvFirstRowPending = true;
  f.cache->CsvRowCount = 7;
  f.cache->CsvPos = 12;
  f.cache->DSO_ClearCache();
  EXPECT_EQ(f.cache->WritePos(), 0);
  EXPECT_EQ(f.cache->CsvPos, 0);
  EXPECT_FALSE(f.cache->TimeBaseSet());
  EXPECT_EQ(f.cache->point(3).Id, -1);
  EXPECT_TRUE(std::isnan(f.cache->point(3).Value[0]));
  EXPECT_TRUE(f.cache->CsvFirstRowPending);
  EXPECT_EQ(f.cache->CsvRowCount, 7);
  // An id that was in the cache starts a new point.
  f.cache->DSO_AddDataPointToCache(0, 5, 1.0f);
  EXPECT_EQ(f.cache->WritePos(), 1);
}

TEST(RecorderCache, NominalPeriodFromTheControlSpeedText) {
  struct Case {
    const char* speed;
    const char* type;
    double period;
  } cases[] = {
      {"10Hz", "4412", 0.1},     {"1Hz", "1122", 1.0},   {"80Hz/90Hz", "4412", 1.0 / 90.0},
      {"80Hz/90Hz", "1122", 0.0125}, {"80Hz/90Hz", "?", 0.0125}, {"?", "4412", 0.0}, {"", "", 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(DSO_GetTimeStep(QString::fromLatin1(c.speed), QString::fromLatin1(c.type)), c.period)
        << c.speed << " " << c.type;
  }
  EXPECT_DOUBLE_EQ(DSO_GetTimeStep(QStringLiteral("80Hz/90Hz"), QStringLiteral("4412")), 0.011111111111111112);
}

}  // namespace
}  // namespace vkc
