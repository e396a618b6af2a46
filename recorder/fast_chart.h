#pragma once
// The "Fast Chart" page: on "Load Data", a snapshot of the newest fully set points of the
// recorder cache at the recorder's full rate, six series in two stacked areas with
// "hh:mm:ss.fff" time labels. It holds the snapshot until the next load.

#include <QObject>

#include <memory>
#include <vector>

#include "monitor/axis_range_binding.h"
#include "monitor/chart_model.h"
#include "params/number_text.h"
#include "recorder/recorder_cache.h"

namespace vkc {

class FeatureContext;
struct RequestFlags;

const ChartDescription& fastChartDescription();

class FastChart {
 public:
  FastChart(FeatureContext& context, const RecorderCache& cache);

  // Serves "Load Data" (`bgButton_FastChart_GetData`) in the service block of the cycle.
  void FastGraph_Run();

  const ChartModel& model() const { return model_; }

 private:
  void load();

  const RecorderCache& cache_;
  RequestFlags& flags_;
  Control& comboBox_FastChartNrOfPoints_;
  NumberText numbers_;
  ChartModel model_;
  std::vector<std::unique_ptr<AxisRangeBinding>> axes_;
  QObject connections_;
};

}  // namespace vkc
