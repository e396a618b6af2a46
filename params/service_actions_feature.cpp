#include "params/service_actions_feature.h"

#include "controls/control.h"
#include "link/connection_manager.h"
#include "params/service_actions.h"

namespace vkc {

ServiceActionsFeature::ServiceActionsFeature(FeatureContext& context)
    : actions_(std::make_unique<ServiceActions>(
          context.controls, context.link, context.params, context.dialogs, context.debug,
          ServiceEventFlags{context.flags.gbButton_ReadConfig_Clicked, context.flags.gbButton_WriteConfig_Clicked},
          [connection = &context.connection,
           addressBox = &context.control("textBox_DeviceAddressForServiceCom")](std::int32_t address) {
            // "Set and Reconnect" then stays with the controller too.
            if (!addressBox->text().isEmpty()) addressBox->setText(QString::number(address));
            connection->followAddress(address);
          })) {
  ServiceActions* actions = actions_.get();
  context.cycle.add(CycleSlot::ServiceEvents, [actions] { actions->ServiceEvents(); });
  context.cycle.add(CycleSlot::ServiceSpecialFunctions, [actions] { actions->ServiceSpecialFunctions(); });
  context.cycle.add(CycleSlot::GetFlashStatus, [actions] { actions->GetFlashStatus(); });

  context.raiseOnClick("button_ReadConfig", &RequestFlags::gbButton_ReadConfig_Clicked);
  Control& write = context.control("button_WriteConfig");
  RequestGate* gate = &context.requestGate;
  QObject::connect(&write, &Control::clicked, [actions, gate] {
    // The question comes first; the connection is looked at once it is answered.
    actions->AskIfDeviceAddressShouldBeChangedInRLXSituation();
    gate->raise(&RequestFlags::gbButton_WriteConfig_Clicked);
  });
  context.gateButton("button_WriteConfig", RequestNeed::ServiceBlock);
  // The connection alone decides whether these two can be used.
  context.control("button_ReadConfig").setEnabled(true);
  write.setEnabled(true);

  context.raiseOnClick("button_PAR_ADS_SELFT_TRIGGER1", &RequestFlags::gbButton_AdsSelfTest1_Start);
  context.raiseOnClick("button_PAR_ADS_SELFT_TRIGGER2", &RequestFlags::gbButton_AdsSelfTest2_Start);
  context.raiseOnClick("button_PAR_SINK_FILTER_RESET", &RequestFlags::gbButton_SinkFilterReset_Start);
}

ServiceActionsFeature::~ServiceActionsFeature() = default;

}  // namespace vkc
