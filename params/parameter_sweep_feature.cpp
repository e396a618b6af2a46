/*
 * Hooks four sweeps into the cycle and the steps after connecting. Each callback holds a pointer
 * to the engine rather than to the context, so the engine must outlive the registered callbacks.
 */
#include "params/parameter_sweep_feature.h"

#include "params/parameter_engine.h"

namespace vkc {

ParameterSweepFeature::ParameterSweepFeature(FeatureContext& context) {
  ParameterEngine* params = &context.params;
  context.cycle.add(CycleSlot::PAR_ConfigValidate, [params] { params->PAR_Config(ParConfigMode::Validate); });
  context.cycle.add(CycleSlot::PAR_ConfigCyclicRead, [params] { params->PAR_Config(ParConfigMode::CyclicRead); });
  context.afterConnect.add(AfterConnectStep::ReadLimits, [params] { params->PAR_Config(ParConfigMode::ReadLimits); });
  context.afterConnect.add(AfterConnectStep::ReadAll, [params] { params->PAR_Config(ParConfigMode::ReadAll); });
}

}  // namespace vkc
