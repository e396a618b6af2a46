/*
 * Assembles the data recorder and connects it to the window, the cycle and the remote commands.
 * One cache is shared by all parts: the reader fills it in the DSO_Run step, while the log and the
 * fast chart read from it. The reader reaches the labels and the log only through the hooks made
 * here.
 */
#include "recorder/recorder_feature.h"

#include <QDateTime>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "params/number_text.h"
#include "params/parameter_engine.h"
#include "recorder/recorder_remote.h"

namespace vkc {
namespace {

// Used by both cache and log, so sample stamps and the log's own times share one time base.
qint64 pcClock() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

RecorderReader::Hooks RecorderFeature::readerHooks(FeatureContext& context) {
  Control& controlSpeed = context.control("label_PAR_TCTRL_CYCLE1");
  Control& deviceType = context.control("label_Mon_PAR_DEVICE_TYPE");
  Control& rate = context.control("label_TimeBase_DSO");
  Control& pointsInCache = context.control("label_FastChart_PointsInCache");
  DebugOutput& debug = context.debug;
  // The hooks keep references to the controls and to this object, so both must outlive the
  // reader's use of them. The label texts are read at each call, so a changed cycle setting is
  // picked up.
  return {[&controlSpeed, &deviceType] { return DSO_GetTimeStep(controlSpeed.text(), deviceType.text()); },
          [&rate](double hz) { rate.setText(NumberText().fixed(hz, 3)); },
          [&pointsInCache](int n) { pointsInCache.setText(QStringLiteral("Points in cache: %1").arg(n)); },
          [this] { log_.DSO_CsvWriteValuesDown(); },
          [this] { log_.DSO_CsvWriteConnectionLost(); },
          [&debug](const QString& line) { debug.DebugMsg(line); },
          /*now: the steady clock*/ {}};
}

// Members are built in the order of their declaration: the cache comes first because the log,
// reader and chart all take a reference to it.
RecorderFeature::RecorderFeature(FeatureContext& context)
    : cache_(std::make_unique<RecorderCache>(pcClock)),
      log_(*cache_, context.dialogs,
           {context.control("button_DSO_StartLogging"), context.control("button_DSO_StopLogging"),
            context.control("label_DSO_NrOfLogEntrys"), context.control("label_status")},
           pcClock, [&debug = context.debug](const QString& line) { debug.DebugMsg(line); }),
      reader_(*cache_, context.requests, context.link, context.flags, readerHooks(context)),
      fastChart_(context, *cache_) {
  context.cycle.add(CycleSlot::DSO_Run, [this] { reader_.DSO_Run(); });
  addRecorderCommands(context.remoteCommands, *cache_, context.params.access(), log_);

  Control& start = context.control("button_DSO_StartLogging");
  Control& stop = context.control("button_DSO_StopLogging");
  QObject::connect(&start, &Control::clicked, &connections_, [this] { log_.DSO_CsvStartLogging(); });
  QObject::connect(&stop, &Control::clicked, &connections_, [this] { log_.DSO_CsvStopLogging(); });
  // No log is open yet, so only starting is offered.
  start.setEnabled(true);
  stop.setEnabled(false);
}

}  // namespace vkc
