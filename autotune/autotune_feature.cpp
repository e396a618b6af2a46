#include "autotune/autotune_feature.h"

#include "autotune/auto_tuning.h"
#include "autotune/autotune_remote.h"
#include "controls/control.h"
#include "params/parameter_engine.h"

namespace vkc {

AutoTuneFeature::AutoTuneFeature(FeatureContext& context) {
  // The copy ends in what the "Write Config" button does (the rack question, then the write
  // request), so it goes through the button rather than around it.
  Control* writeConfig = &context.control("button_WriteConfig");
  tuning_ = std::make_unique<AutoTuning>(
      context.params.access(), context.params.numbers(), context.flags, context.dialogs, context.params.entries(),
      [&context](const char* name) -> Control& { return context.control(name); },
      [writeConfig] { writeConfig->click(); });

  AutoTuning* tuning = tuning_.get();
  context.cycle.add(CycleSlot::AutoTune_Run, [tuning] { tuning->AutoTune_Run(); });
  // The copy is offered for tunings finished on this connection only.
  context.afterConnect.add(AfterConnectStep::EnableActions, [tuning] { tuning->connectionStarted(); });
  QObject::connect(&context.control("button_AutoTune_Tuning_Start"), &Control::clicked,
                   [tuning] { tuning->requestStart(); });
  QObject::connect(&context.control("button_AutoTune_Tuning_Stop"), &Control::clicked,
                   [tuning] { tuning->requestCancel(); });
  context.gateButton("button_AutoTune_Tuning_Start", RequestNeed::ServiceBlock);
  context.gateButton("button_AutoTune_Tuning_Stop", RequestNeed::ServiceBlock);
  context.raiseOnClick("button_AutoTune_Copy", &RequestFlags::gbButton_ATune_CopyValues);
  addAutoTuningCommands(context.remoteCommands, *tuning, context.link);
}

AutoTuneFeature::~AutoTuneFeature() = default;

}  // namespace vkc
