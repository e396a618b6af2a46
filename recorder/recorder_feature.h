#pragma once
// The data recorder on the window: the recorder step in every cycle, the sample rate measured
// on the PC and the points in the cache, and the real-time data logger's two buttons.

#include <QObject>

#include <memory>

#include "feature/feature_context.h"
#include "recorder/fast_chart.h"
#include "recorder/recorder_cache.h"
#include "recorder/recorder_log.h"
#include "recorder/recorder_reader.h"

namespace vkc {

class RecorderFeature : public Feature {
 public:
  explicit RecorderFeature(FeatureContext& context);

  // For the features that read it between recorder steps (fast chart, remote interface).
  const RecorderCache& cache() const { return *cache_; }

 private:
  RecorderReader::Hooks readerHooks(FeatureContext& context);

  std::unique_ptr<RecorderCache> cache_;  // large: kept off the caller's stack
  RecorderLog log_;
  RecorderReader reader_;
  FastChart fastChart_;
  QObject connections_;
};

}  // namespace vkc
