#include "params/parameter_sweep_feature.h"

#include "params/parameter_engine.h"

namespace vkc {
namespace {

constexpr std::uint32_t kSerialNumberId = 0x02010001;

}  // namespace

ParameterSweepFeature::ParameterSweepFeature(FeatureContext& context) {
  ParameterEngine* params = &context.params;
  // Before anything else of the connection: the entries made from now on are this unit's, and
  // the ones made while none was connected become its.
  context.afterConnect.add(AfterConnectStep::ControllerIdentity, [params] {
    std::uint32_t serial = 0;
    const bool failed = params->access().PAR_Get(kSerialNumberId, 1, serial);
    params->entries().controllerConnected(failed ? std::nullopt : std::optional(static_cast<std::int32_t>(serial)));
  });
  context.cycle.add(CycleSlot::PAR_ConfigValidate, [params] { params->PAR_Config(ParConfigMode::Validate); });
  context.cycle.add(CycleSlot::PAR_ConfigCyclicRead, [params] { params->PAR_Config(ParConfigMode::CyclicRead); });
  context.afterConnect.add(AfterConnectStep::ReadLimits, [params] { params->PAR_Config(ParConfigMode::ReadLimits); });
  context.afterConnect.add(AfterConnectStep::ReadAll, [params] { params->PAR_Config(ParConfigMode::ReadAll); });
}

}  // namespace vkc
