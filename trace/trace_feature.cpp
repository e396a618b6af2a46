#include "trace/trace_feature.h"

#include <cstdio>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "link/request_layer.h"

namespace vkc {

TraceFeature::TraceFeature(FeatureContext& context)
    : requests_(context.requests),
      debug_(context.debug),
      checkBox_ProtocolTrace_(context.control("checkBox_ProtocolTrace")) {
  QObject::connect(&checkBox_ProtocolTrace_, &Control::changed, &connections_, [this] { follow(); });
  follow();
}

TraceFeature::~TraceFeature() { requests_.setTrace(nullptr); }

void TraceFeature::follow() {
  if (checkBox_ProtocolTrace_.checked() && !trace_) switchOn();
  if (!checkBox_ProtocolTrace_.checked() && trace_) switchOff();
}

void TraceFeature::switchOn() {
  spent_.reset();
  trace_ = std::make_unique<ProtocolTrace>(ProtocolTrace::defaultFolder(),
                                           [this](const QString& why) { failed(why); });
  ProtocolTrace& trace = *trace_;
  if (!trace.start()) return;  // failed() has said why and unticked the box
  requests_.setTrace(&trace);
  debug_.DebugMsg(QStringLiteral("Protocol trace on: %1").arg(trace.filePath()));
}

void TraceFeature::switchOff() {
  requests_.setTrace(nullptr);
  trace_->stop();
  trace_.reset();
  debug_.DebugMsg(QStringLiteral("Protocol trace off"));
}

void TraceFeature::failed(const QString& why) {
  // The trace has closed its file already; it may be in the middle of a record here, so it is
  // only detached now and dropped when the box is ticked again.
  requests_.setTrace(nullptr);
  spent_ = std::move(trace_);
  std::fprintf(stderr, "%s\n", qPrintable(why));
  debug_.DebugMsg(why);
  checkBox_ProtocolTrace_.setChecked(false);
}

}  // namespace vkc
