#pragma once
// Monitoring: the live chart, the monitor history, the debug log and the output power, on the
// computer's clock.

#include "feature/feature_context.h"
#include "monitor/debug_log.h"
#include "monitor/monitor_chart.h"
#include "monitor/monitor_clock.h"
#include "monitor/monitor_history.h"
#include "monitor/output_power.h"

namespace vkc {

class MonitorFeature : public Feature {
 public:
  explicit MonitorFeature(FeatureContext& context)
      : chart_(context, clock_), history_(context, clock_), debugLog_(context, clock_), outputPower_(context) {}

 private:
  MonitorClock clock_;
  MonitorChart chart_;
  MonitorHistory history_;
  DebugLog debugLog_;
  OutputPower outputPower_;
};

}  // namespace vkc
