#include "params/expert_defaults_feature.h"

#include "controls/control.h"
#include "params/expert_defaults.h"
#include "params/parameter_engine.h"

namespace vkc {

ExpertDefaultsFeature::ExpertDefaultsFeature(FeatureContext& context)
    : defaults_(std::make_unique<ExpertDefaults>(
          [&context](const QString& name) -> Control& { return context.control(name); }, context.params.access(),
          context.params.numbers())) {
  ExpertDefaults* defaults = defaults_.get();
  context.afterConnect.add(AfterConnectStep::ExpertDefaults, [defaults] {
    defaults->ExpObjectRCurrent_Run();
    defaults->ExpTempLoadDefault_FillDropdown();
  });
  QObject::connect(&context.control("button_ExpertTempLoadDefault"), &Control::clicked,
                   [defaults] { defaults->ExpTempLoadDefault_CopySettings(); });
}

ExpertDefaultsFeature::~ExpertDefaultsFeature() = default;

}  // namespace vkc
