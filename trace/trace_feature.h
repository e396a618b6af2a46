#pragma once
// The protocol trace as the user switches it: the "/Trace" start-up switch and the check box on
// the debug page both tick `checkBox_ProtocolTrace`; while it is ticked the request layer hands
// every frame to a trace file in the per-user data folder. A file that cannot be written unticks
// the box with one line in the debug output (and on standard error, for a trace asked for on the
// command line while the debug page is hidden); the tool goes on without the trace.

#include <QObject>

#include <memory>

#include "feature/feature_context.h"
#include "link/protocol_trace.h"

namespace vkc {

class TraceFeature : public Feature {
 public:
  explicit TraceFeature(FeatureContext& context);
  ~TraceFeature() override;

 private:
  void follow();
  void switchOn();
  void switchOff();
  void failed(const QString& why);

  RequestLayer& requests_;
  DebugOutput& debug_;
  Control& checkBox_ProtocolTrace_;
  // A new trace for every switch-on: it takes the data folder as it is then, and its time
  // stamps start at zero.
  std::unique_ptr<ProtocolTrace> trace_;
  // A trace that failed is kept until the next switch-on: it reports from inside its own
  // calls, so it must outlive them.
  std::unique_ptr<ProtocolTrace> spent_;
  QObject connections_;
};

}  // namespace vkc
