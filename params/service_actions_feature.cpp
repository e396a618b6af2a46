#include "params/service_actions_feature.h"

#include "controls/control.h"
#include "link/connection_manager.h"
#include <QSettings>

#include "params/parameter_engine.h"
#include "params/service_actions.h"
#include "params/write_review.h"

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
          })),
      review_(std::make_unique<WriteReview>(context.params)) {
  ServiceActions* actions = actions_.get();
  context.cycle.add(CycleSlot::ServiceEvents, [actions] { actions->ServiceEvents(); });
  context.cycle.add(CycleSlot::ServiceSpecialFunctions, [actions] { actions->ServiceSpecialFunctions(); });
  context.cycle.add(CycleSlot::GetFlashStatus, [actions] { actions->GetFlashStatus(); });

  context.raiseOnClick("button_ReadConfig", &RequestFlags::gbButton_ReadConfig_Clicked);
  Control& write = context.control("button_WriteConfig");
  RequestGate* gate = &context.requestGate;
  Control* reviewBox = &context.control("checkBox_ReviewBeforeWriting");
  QSettings* settings = &context.settings;
  reviewBox->setChecked(settings->value(QLatin1String(kReviewBeforeWritingKey), true).toBool());
  QObject::connect(reviewBox, &Control::changed, [reviewBox, settings] {
    if (settings->value(QLatin1String(kReviewBeforeWritingKey), true).toBool() == reviewBox->checked()) return;
    settings->setValue(QLatin1String(kReviewBeforeWritingKey), reviewBox->checked());
  });
  WriteReview* review = review_.get();
  EntryOwners* entries = &context.params.entries();
  QObject::connect(&write, &Control::clicked,
                   [actions, gate, review, reviewBox, entries, attendance = &context.attendance,
                    dialogs = &context.dialogs, status = &context.control("label_status")] {
    // The question comes first; the connection is looked at once it is answered.
    actions->AskIfDeviceAddressShouldBeChangedInRLXSituation();
    // Only a person can tick rows: a program driving the tool writes what it has set.
    if (reviewBox->checked() && !attendance->unattended()) {
      if (!review->askBeforeWrite(*dialogs, *status)) return;
    } else {
      // A review whose write never ran (its link was lost) is no choice for this one.
      entries->endReview();
    }
    // Nothing raised: no write follows that the review could be meant for.
    if (!gate->raise(&RequestFlags::gbButton_WriteConfig_Clicked)) entries->endReview();
  });
  context.gateButton("button_WriteConfig", RequestNeed::ServiceBlock);
  // The connection alone decides whether these two can be used.
  context.control("button_ReadConfig").setEnabled(true);
  write.setEnabled(true);

  context.raiseOnClick("button_PAR_ADS_SELFT_TRIGGER1", &RequestFlags::gbButton_AdsSelfTest1_Start);
  context.raiseOnClick("button_PAR_ADS_SELFT_TRIGGER2", &RequestFlags::gbButton_AdsSelfTest2_Start);
  context.raiseOnClick("button_PAR_SINK_FILTER_RESET", &RequestFlags::gbButton_SinkFilterReset_Start);
}

// Defined here, where ServiceActions is a complete type, because the unique_ptr needs that to
// delete it.
ServiceActionsFeature::~ServiceActionsFeature() = default;

}  // namespace vkc
