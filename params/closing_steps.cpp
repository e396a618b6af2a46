/*
 * Finishes a sweep: spreads one input word over the single pin labels, then carries out requests
 * waiting in three flags. The flags are references to variables owned elsewhere; setting one asks
 * for an action, and the steps here clear it once it is sent or dropped.
 */
#include "params/closing_steps.h"

#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "link/link_state.h"
#include "params/number_text.h"
#include "params/parameter_access.h"

namespace vkc {
namespace {

constexpr std::uint16_t kAdsSelfTestTriggerZrId = 6051;
constexpr std::uint32_t kSinkFilterResetParId = 0x010100E2;

}  // namespace

ServiceClosingSteps::ServiceClosingSteps(ControlModel& controls, ParameterAccess& access, const LinkState& link,
                                         const NumberText& numbers, DebugOutput& debug, bool& adsSelfTest1Start,
                                         bool& adsSelfTest2Start, bool& sinkFilterResetStart)
    : controls_(controls),
      access_(access),
      link_(link),
      numbers_(numbers),
      debug_(debug),
      gbButton_AdsSelfTest1_Start(adsSelfTest1Start),
      gbButton_AdsSelfTest2_Start(adsSelfTest2Start),
      gbButton_SinkFilterReset_Start(sinkFilterResetStart) {}

void ServiceClosingSteps::run() {
  ServiceCom_UpdatePbcResxPins();
  ChekAdsSelfTestTriggerButtons();
  ChekSinkFilterResetButton();
}

void ServiceClosingSteps::ServiceCom_UpdatePbcResxPins() {
  // The word comes from the text of another label, not from the device, so the pins are only as
  // fresh as that text.
  const std::optional<std::uint32_t> inputs =
      numbers_.toUInt32(controls_[QStringLiteral("label_PAR_PBC_RES_InputState")].text());
  for (int pin = 1; pin <= kGpioPins; ++pin) {
    Control* label = controls_.find(QStringLiteral("label_PAR_PBC_GPIO%1_InputState").arg(pin));
    if (!label) continue;  // a window without the GPIO page
    if (!inputs) {
      label->setText(QStringLiteral("?"));
    } else {
      // Pin n is bit n - 1: the word 5 (binary 101) shows 1 for pins 1 and 3 and 0 for pin 2.
      label->setText(((*inputs >> (pin - 1)) & 1U) != 0 ? QStringLiteral("1") : QStringLiteral("0"));
    }
  }
}

// Clearing the flag keeps an old request from firing unexpectedly once a connection stands again.
void ServiceClosingSteps::dropWithoutConnection(bool& flag, const char* what) {
  if (!flag || link_.gbServiceComOK) return;
  flag = false;
  debug_.DebugMsg(QStringLiteral("%1 dropped: no service connection, nothing sent").arg(QLatin1String(what)));
}

// The triggers run at the end of every sweep, also the validation sweep of a cycle without a
// connection.
void ServiceClosingSteps::ChekAdsSelfTestTriggerButtons() {
  dropWithoutConnection(gbButton_AdsSelfTest1_Start, "Measurement self-test CH1");
  dropWithoutConnection(gbButton_AdsSelfTest2_Start, "Measurement self-test CH2");
  bool* flags[] = {&gbButton_AdsSelfTest1_Start, &gbButton_AdsSelfTest2_Start};
  for (std::uint8_t channel = 1; channel <= 2; ++channel) {
    bool& flag = *flags[channel - 1];
    // The connection is tested again for each channel; a flag skipped here stays set for the next
    // run.
    if (!flag || !link_.gbServiceComOK) continue;
    flag = false;
    access_.ZR_ValueSet(kAdsSelfTestTriggerZrId, channel, 1);
  }
}

void ServiceClosingSteps::ChekSinkFilterResetButton() {
  dropWithoutConnection(gbButton_SinkFilterReset_Start, "Sink filter reset");
  // A flag still set at this point means the connection stood when it was checked just above.
  if (!gbButton_SinkFilterReset_Start) return;
  access_.PAR_Set(kSinkFilterResetParId, 1, 1);
  gbButton_SinkFilterReset_Start = false;
}

}  // namespace vkc
