#include "params/expert_defaults_feature.h"

#include "controls/control.h"
#include "params/expert_defaults.h"
#include "params/parameter_engine.h"
#include "params/remote_entries.h"

namespace vkc {

ExpertDefaultsFeature::ExpertDefaultsFeature(FeatureContext& context)
    : defaults_(std::make_unique<ExpertDefaults>(
          [&context](const QString& name) -> Control& { return context.control(name); }, context.params.access(),
          context.params.numbers(), context.params.entries())) {
  ExpertDefaults* defaults = defaults_.get();
  context.afterConnect.add(AfterConnectStep::ExpertDefaults, [defaults] {
    defaults->ExpObjectRCurrent_Run();
    defaults->ExpTempLoadDefault_FillDropdown();
  });
  QObject::connect(&context.control("button_ExpertTempLoadDefault"), &Control::clicked,
                   [defaults] { defaults->ExpTempLoadDefault_CopySettings(); });

  // The remote form of choosing a set and pressing "Load Settings". The copy runs even when the
  // choice failed: it then copies the set chosen before, as the button would.
  Control* choice = &context.control("comboBox_ExpertTempLoadDefault");
  ParameterEngine* params = &context.params;
  context.remoteCommands.add(QStringLiteral("Temp ADC Calibration"), RemoteNeed::cycle(), [defaults, choice, params](const QStringList& fields) {
    if (remoteField(fields, 1) != QLatin1String("Load Hardware depending Default Settings")) {
      return QStringLiteral("Error Field 1 Parameter not supported");
    }
    const QString reply = SeSoTCP_SetComboBox(*params, *choice, remoteField(fields, 2));
    defaults->ExpTempLoadDefault_CopySettings();
    return reply;
  });
}

ExpertDefaultsFeature::~ExpertDefaultsFeature() = default;

}  // namespace vkc
