/*
 * Turns raised button flags into single controller requests and lists their results. ControlEvents
 * calls the action for a raised flag; the action parses the text fields, sends its request through
 * the parameter access and appends a line. While such a request runs, asking_ holds its label, so
 * the error listener set in the constructor can tell which request an answer belongs to. The reset
 * goes straight to the request layer and does its own error reporting.
 */
#include "params/control_page.h"

#include <QString>

#include "controls/control.h"
#include "errors/error_catalogue.h"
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
    : controls_(controls), access_(access), link_(link), numbers_(numbers), flags_(flags) {
  // The lambda holds this page's address, so the page must stay where it is while the listener is
  // set.
  access_.setErrorAnswerListener([this](std::uint8_t errorNumber) { appendErrorAnswer(errorNumber); });
}

// Replaces the listener with an empty one, as the old lambda would otherwise call into a destroyed
// page. The parameter access must therefore outlive the page.
ControlPage::~ControlPage() { access_.setErrorAnswerListener({}); }

QString ControlPage::about(const Address& at) { return QStringLiteral("ID %1, Inst %2").arg(at.zrId).arg(at.inst); }

void ControlPage::appendErrorAnswer(std::uint8_t errorNumber) {
  if (asking_.isEmpty()) return;
  // One line per answer: the catalogue's line breaks become blanks.
  append(QStringLiteral("%1: Error %2: %3")
             .arg(asking_)
             .arg(static_cast<int>(errorNumber))
             .arg(GetErrorText(errorNumber).simplified()));
}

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
    // Cleared before the action runs, so a request that fails, or one dropped for an unreadable
    // field, is not repeated in the next cycle.
    step.flag = false;
    if ((this->*step.action)()) return;
  }
}

std::optional<ControlPage::Address> ControlPage::address() const {
  const auto id = numbers_.toInt32(controls_.textBox_PramID.text());
  const auto inst = numbers_.toInt32(controls_.textBox_ParInst.text());
  if (!id || !inst) return std::nullopt;
  // Casting through unsigned makes the cut to the low bits well defined: ID 66536 becomes 1000,
  // instance 257 becomes 1 and instance -1 becomes 255.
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
  asking_ = about(*at);
  const bool failed = access_.ZR_ValueGet(at->zrId, at->inst, word, ZrChannel::Control);
  asking_.clear();
  if (failed) return true;
  // The controller's word carries no type here, so both readings are shown: 0x3F800000 is 1.0 as a
  // float and 1065353216 as an integer.
  append(QStringLiteral("%1: Float: %2, Int: %3")
             .arg(about(*at), NumberText::formatE(sParLimits::wordToFloat(word)))
             .arg(static_cast<std::int32_t>(word)));
  return false;
}

bool ControlPage::Control_SetAsFloatParameter() {
  const auto at = address();
  const auto value = numbers_.toFloat(controls_.textBox_ParValue.text());
  if (!at || !value) return false;
  asking_ = about(*at);
  // Sends the float's bit pattern, so an entry of 1 goes out as 0x3F800000, while the integer
  // button sends 0x00000001 for the same text.
  const bool failed = access_.ZR_ValueSet(at->zrId, at->inst, sParLimits::floatToWord(*value), ZrChannel::Control);
  asking_.clear();
  return failed;
}

bool ControlPage::Control_SetAsintParameter() {
  const auto at = address();
  const auto value = numbers_.toInt32(controls_.textBox_ParValue.text());
  if (!at || !value) return false;
  asking_ = about(*at);
  // The cast keeps the two's complement bits: -1 is sent as 0xFFFFFFFF.
  const bool failed = access_.ZR_ValueSet(at->zrId, at->inst, static_cast<std::uint32_t>(*value), ZrChannel::Control);
  asking_.clear();
  return failed;
}

bool ControlPage::Control_SendReset() {
  RequestLayer& requests = access_.requests();
  const auto address = static_cast<std::uint8_t>(link_.ServiceSWAddress);
  // The length leaves out the terminating null, so two bytes are sent.
  const std::uint8_t result = requests.Control_Set(address, sizeof kResetPayload - 1, kResetPayload);
  if (result == kSetSuccess) return false;
  // Handled before CommError, so the error line is in the list before the connection is dropped.
  // Setting asking_ briefly lets appendErrorAnswer label the line instead of returning early.
  if (const std::optional<std::uint8_t> error = requests.lastErrorAnswer()) {
    asking_ = QStringLiteral("RS");
    appendErrorAnswer(*error);
    asking_.clear();
  }
  requests.CommError();
  return true;
}

bool ControlPage::Control_ReadLimit() {
  const auto at = address();
  if (!at) return false;
  sParLimits limits;
  asking_ = about(*at);
  const bool failed = access_.ZR_GetLimit(at->zrId, at->inst, limits);
  asking_.clear();
  if (failed) return true;
  if (limits.isFloat()) {
    append(QStringLiteral("%1: Float: %2, %3")
               .arg(about(*at), NumberText::formatE(limits.minFloat()), NumberText::formatE(limits.maxFloat())));
  } else if (limits.isInteger()) {
    append(QStringLiteral("%1: Int: %2, %3").arg(about(*at)).arg(limits.minInt()).arg(limits.maxInt()));
  } else {
    // An unrecognised type is still an answer, so the action counts as successful and the
    // remaining flags are served.
    append(QStringLiteral("%1: Unknown Type").arg(about(*at)));
  }
  return false;
}

}  // namespace vkc
