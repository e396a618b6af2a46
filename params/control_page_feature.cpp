#include "params/control_page_feature.h"

#include "params/control_page.h"
#include "params/parameter_engine.h"

namespace vkc {

ControlPageFeature::ControlPageFeature(FeatureContext& context)
    : page_(std::make_unique<ControlPage>(
          ControlPageControls{context.control("textBox_PramID"), context.control("textBox_ParInst"),
                              context.control("textBox_ParValue"), context.control("listBox_QueryResult")},
          context.params.access(), context.link, context.params.numbers(),
          ControlPageFlags{context.flags.gbButton_ReadParameter, context.flags.gbButton_SetAsFloatParameter,
                           context.flags.gbButton_SetAsintParameter, context.flags.gbButton_SendReset,
                           context.flags.gbButton_ReadLimit})) {
  ControlPage* page = page_.get();
  context.cycle.add(CycleSlot::ControlEvents, [page] { page->ControlEvents(); });

  const struct {
    const char* button;
    bool RequestFlags::*flag;
  } buttons[] = {
      {"button_ParRead", &RequestFlags::gbButton_ReadParameter},
      {"button_SetAsFloat32Param", &RequestFlags::gbButton_SetAsFloatParameter},
      {"button_SetAsint32Param", &RequestFlags::gbButton_SetAsintParameter},
      {"button_ResetDevice", &RequestFlags::gbButton_SendReset},
      {"button_ZrParCom_ReadLimit", &RequestFlags::gbButton_ReadLimit},
  };
  for (const auto& entry : buttons) context.raiseOnClick(entry.button, entry.flag);
}

// Defined here because deleting the page through unique_ptr needs the complete ControlPage type,
// which the header only declares.
ControlPageFeature::~ControlPageFeature() = default;

}  // namespace vkc
