#include "params/control_page.h"

#include <QString>

#include "controls/control.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "params/number_text.h"
#include "params/parameter_access.h"

namespace vkc {
namespace {

constexpr char kResetPayload[] = "RS";

}  // namespace

ControlPage::ControlPage(ControlPageControls controls, ParameterAccess& access, const LinkState& link,
                         const NumberText& numbers, ControlPageFlags flags)
    : controls_(controls), access_(access), link_(link), numbers_(numbers), flags_(flags) {}

void ControlPage::ControlEvents() {
  using Action = bool (ControlPage::*)();
  const struct {
    bool& flag;
    Action action;
  } steps[] = {
      {flags_.gbButton_ReadParameter, &ControlPage::Control_ReadParameter},
      {flags_.gbButton_SetAsFloatParameter, &ControlPage::Control_SetAsFloatParameter},
      {flags_.gbButton_SetAsintParameter, &ControlPage::Control_SetAsintParameter},
      {flags_.gbButton_SendReset, &ControlPage::Control_SendReset},
      {flags_.gbButton_ReadLimit, &ControlPage::Control_ReadLimit},
  };
  for (const auto& step : steps) {
    // A request of an earlier step of this cycle may have dropped the connection: every
    // request would now fail at once, and the flag served would be lost.
    if (!link_.gbServiceComOK) return;
    if (!step.flag) continue;
    step.flag = false;
    if ((this->*step.action)()) return;
  }
}

std::optional<ControlPage::Address> ControlPage::address() const {
  const auto id = numbers_.toInt32(controls_.textBox_PramID.text());
  const auto inst = numbers_.toInt32(controls_.textBox_ParInst.text());
  if (!id || !inst) return std::nullopt;
  return Address{static_cast<std::uint16_t>(static_cast<std::uint32_t>(*id)),
                 static_cast<std::uint8_t>(static_cast<std::uint32_t>(*inst))};
}

void ControlPage::append(const QString& line) {
  Control& list = controls_.listBox_QueryResult;
  list.setItems(list.items() + QStringList{line});
}

bool ControlPage::Control_ReadParameter() {
  const auto at = address();
  if (!at) return false;
  std::uint32_t word = 0;
  if (access_.ZR_ValueGet(at->zrId, at->inst, word, ZrChannel::Control)) return true;
  append(QStringLiteral("Float: %1, Int: %2")
             .arg(NumberText::formatE(sParLimits::wordToFloat(word)))
             .arg(static_cast<std::int32_t>(word)));
  return false;
}

bool ControlPage::Control_SetAsFloatParameter() {
  const auto at = address();
  const auto value = numbers_.toFloat(controls_.textBox_ParValue.text());
  if (!at || !value) return false;
  return access_.ZR_ValueSet(at->zrId, at->inst, sParLimits::floatToWord(*value), ZrChannel::Control);
}

bool ControlPage::Control_SetAsintParameter() {
  const auto at = address();
  const auto value = numbers_.toInt32(controls_.textBox_ParValue.text());
  if (!at || !value) return false;
  return access_.ZR_ValueSet(at->zrId, at->inst, static_cast<std::uint32_t>(*value), ZrChannel::Control);
}

bool ControlPage::Control_SendReset() {
  RequestLayer& requests = access_.requests();
  const auto address = static_cast<std::uint8_t>(link_.ServiceSWAddress);
  if (requests.Control_Set(address, sizeof kResetPayload - 1, kResetPayload) == kSetSuccess) return false;
  requests.CommError();
  return true;
}

bool ControlPage::Control_ReadLimit() {
  const auto at = address();
  if (!at) return false;
  sParLimits limits;
  if (access_.ZR_GetLimit(at->zrId, at->inst, limits)) return true;
  if (limits.isFloat()) {
    append(QStringLiteral("Float: %1, %2")
               .arg(NumberText::formatE(limits.minFloat()), NumberText::formatE(limits.maxFloat())));
  } else if (limits.isInteger()) {
    append(QStringLiteral("Int: %1, %2").arg(limits.minInt()).arg(limits.maxInt()));
  } else {
    append(QStringLiteral("Unknown Type"));
  }
  return false;
}

}  // namespace vkc
