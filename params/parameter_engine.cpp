#include "params/parameter_engine.h"

#include "link/request_layer.h"

namespace vkc {

ParameterEngine::ParameterEngine(ControlModel& controls, RequestLayer& requests, DebugOutput& debug,
                                 Dialogs& dialogs, Sleeper& sleeper, ClosingStepFlags flags,
                                 const BindingTable& table)
    : table_(table),
      access_(requests, debug, sleeper),
      limits_(dialogs),
      bulk_(requests, limits_, numbers_),
      closing_(controls, access_, requests.state(), numbers_, debug, flags.gbButton_AdsSelfTest1_Start,
               flags.gbButton_AdsSelfTest2_Start, flags.gbButton_SinkFilterReset_Start),
      sweep_(controls, table, bulk_, closing_, numbers_),
      entries_(sweep_.rows(), requests.state()),
      readAll_(bulk_, access_, false),
      cyclicRead_(bulk_, access_, true),
      writeAll_(access_, limits_, requests.state(), numbers_, entries_, writeReport_),
      validate_(limits_, numbers_, entries_),
      readLimits_(access_, limits_, requests.state()) {
  limits_.PAR_LimitStoreInitialize();
  sweep_.setHandler(ParConfigMode::ReadAll, &readAll_);
  sweep_.setHandler(ParConfigMode::CyclicRead, &cyclicRead_);
  sweep_.setHandler(ParConfigMode::WriteAll, &writeAll_);
  sweep_.setHandler(ParConfigMode::Validate, &validate_);
  sweep_.setHandler(ParConfigMode::ReadLimits, &readLimits_);
}

}  // namespace vkc
