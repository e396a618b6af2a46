#include "journal/journal_feature.h"

#include "controls/control.h"
#include "journal/outcome_events.h"
#include "link/link_state.h"
#include "params/parameter_engine.h"

namespace vkc {
namespace {

// Values read from the controller outside the binding table: the bottom strip's quick values
// (copies of bound labels, as stale as they are) and the unique identifier.
constexpr const char* kQuickValues[] = {
    "label_Bar_ObjectTemp1", "label_Bar_ActCurrent1",   "label_Bar_ActVoltage1",   "label_Bar_ObjectTemp2",
    "label_Bar_ActCurrent2", "label_Bar_ActVoltage2",   "label_ObjectSensorType1", "label_ObjectSensorType2",
    "label_UniqueId",
};

std::vector<Control*> valuesOf(FeatureContext& context) {
  std::vector<Control*> values;
  for (const BoundRow& row : context.params.sweep().rows()) values.push_back(row.label);
  for (const char* name : kQuickValues) values.push_back(&context.control(name));
  return values;
}

}  // namespace

JournalFeature::JournalFeature(FeatureContext& context)
    : params_(context.params),
      messages_(context.messages),
      journal_(WriteJournal::defaultFolder()),
      events_(context.messages, context.control("listBox_Events")),
      stale_(valuesOf(context)) {
  params_.setWriteObserver(this);
  recordProgressOutcomes(context.control("label_LUT_Download_Info"), QStringLiteral("Lookup table download"),
                         context.messages);
  recordStatusOutcomes(context.control("label_AutoTune_Status"), QStringLiteral("Auto Tuning"),
                       {QStringLiteral("Success. Tuning Complete!"), QStringLiteral("Error. Check Error Number!")},
                       context.messages);
  const LinkState* link = &context.link;
  // Before the first connection the values are no controller's either.
  stale_.mark(true);
  context.cycle.add(CycleSlot::SetStateInfo, [this, link] {
    if (!link->gbServiceComOK) stale_.mark(true);
  });
  // After the full read of a new connection: from here on the values are this controller's.
  context.afterConnect.add(AfterConnectStep::EnableActions, [this, link] {
    if (link->gbServiceComOK) stale_.mark(false);
  });
}

JournalFeature::~JournalFeature() {
  if (params_.writeObserver() == this) params_.setWriteObserver(nullptr);
}

std::optional<QString> JournalFeature::keep(std::int32_t serialNumber, const WriteReport& report) {
  return journal_.append(serialNumber, report);
}

void JournalFeature::summarised(const QString& summary) { messages_.recordEvent(summary); }

}  // namespace vkc
