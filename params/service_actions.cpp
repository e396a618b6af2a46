#include "params/service_actions.h"

#include <optional>

#include "controls/colors.h"
#include "controls/control_model.h"
#include "controls/dialogs.h"
#include "link/link_state.h"
#include "params/entry_value.h"
#include "params/parameter_engine.h"

namespace vkc {
namespace {

constexpr std::uint32_t kTemperatureStateId = 0x01020084;
constexpr std::uint32_t kFlashStatusId = 0x010100A6;

// A label's integer as the user's locale writes it.
std::optional<std::int32_t> integerIn(const Control* control, const NumberText& numbers) {
  return control ? numbers.toInt32(control->text()) : std::nullopt;
}

// An entry that the write would send as a value other than the one the device shows. The
// entry is read as the write reads it, so "7.0" or "6.6" (both sent as 7) cannot slip past
// the question that "7" gets.
bool entryChanges(const ControlModel& controls, const ParameterEngine& params, const char* textBox,
                  const char* label) {
  const Control* box = controls.find(QLatin1String(textBox));
  const BindingRow* row = params.table().findByLabel(QLatin1String(label));
  if (!box || !row) return false;
  const NumberText& numbers = params.numbers();
  // With 5 shown, an entry of "6.6" is read as 7 and counts as a change; with 7 shown it does not.
  const auto entered = integerEntry(box->text(), row->factor, IntegerRounding::NearestEven, numbers);
  const auto shown = integerIn(controls.find(QLatin1String(label)), numbers);
  // An entry or label that yields no integer counts as unchanged, so no question is asked.
  return entered && shown && *entered != *shown;
}

}  // namespace

ServiceActions::ServiceActions(ControlModel& controls, LinkState& link, ParameterEngine& params, Dialogs& dialogs,
                               DebugOutput& debug, ServiceEventFlags flags, ConfigWrite::FollowAddress followAddress)
    : controls_(controls),
      link_(link),
      params_(params),
      dialogs_(dialogs),
      flags_(flags),
      write_(controls, link, params, debug, std::move(followAddress)) {}

void ServiceActions::reportLostConnection(const char* text) {
  dialogs_.showMessage({QLatin1String(text), QStringLiteral("Error"), MessageButtons::OK, MessageIcon::Error, {}});
}

void ServiceActions::ServiceEvents() {
  if (flags_.gbButton_ReadConfig_Clicked) {
    flags_.gbButton_ReadConfig_Clicked = false;
    params_.PAR_Config(ParConfigMode::ReadAll);
    if (!link_.gbServiceComOK) reportLostConnection("Read Configuration Error");
  }
  if (flags_.gbButton_WriteConfig_Clicked) {
    flags_.gbButton_WriteConfig_Clicked = false;
    // A new device address loses the link when its acknowledgement is lost: that is no error,
    // the connection is made again at the new address.
    const ConfigWrite::Outcome outcome = write_.run();
    if (outcome == ConfigWrite::Outcome::LinkLost) reportLostConnection("Write Configuration Error");
    if (outcome == ConfigWrite::Outcome::AddressRefused) {
      dialogs_.showMessage({QStringLiteral("Write Configuration Error\n") + write_.lastNote(), QStringLiteral("Error"),
                            MessageButtons::OK, MessageIcon::Error, {}});
    }
  }
}

void ServiceActions::AskIfDeviceAddressShouldBeChangedInRLXSituation() {
  const auto rack = integerIn(controls_.find(QStringLiteral("label_PAR_RACK_OUTPUT_CH1")), params_.numbers());
  // Without a rack label, with unreadable text or with 0 there, both checks are skipped.
  if (!rack || *rack == 0) return;

  if (entryChanges(controls_, params_, "textBox_PAR_RS485_1_ADDRESS", "label_PAR_RS485_1_ADDRESS")) {
    const MessageResult answer = dialogs_.showMessage(
        {QStringLiteral("Changing the 'Device Address' will result in an RLX-5300 communication error! Rebooting "
                        "the RLX-5300 will be required.\n"
                        "Please make sure that the new \u2018Device Address\u2019 is only used once in this "
                        "RLX-5300.\n"
                        "Do you really want to change the Device Address?"),
         QStringLiteral("Device Address Warning"), MessageButtons::YesNo, MessageIcon::Warning, {},
         MessageResult::No});
    // No empties only this entry. It does not cancel the write: the click handler raises the write
    // flag afterwards whatever the answer was.
    if (answer == MessageResult::No) controls_[QStringLiteral("textBox_PAR_RS485_1_ADDRESS")].setText(QString());
  }
  if (entryChanges(controls_, params_, "textBox_PAR_UART_BAUDRATE3", "label_PAR_UART_BAUDRATE3")) {
    dialogs_.showMessage({QStringLiteral("Changing the 'Base Baud Rate' on this interface will result in an RLX-5300 "
                                         "communication error! Changing is not allowed!."),
                          QStringLiteral("Base Baud Rate Error"), MessageButtons::OK, MessageIcon::Error, {}});
    // The user has no choice here: a changed rate is emptied as soon as the message is closed.
    controls_[QStringLiteral("textBox_PAR_UART_BAUDRATE3")].setText(QString());
  }
}

void ServiceActions::ServiceSpecialFunctions() {
  // Copies the text as displayed, so the number format stays the same; if either label is missing,
  // nothing happens. The unit is decoded as UTF-8 because of the degree sign.
  auto copy = [this](const char* target, const char* source, const char* unit) {
    Control* to = controls_.find(QLatin1String(target));
    const Control* from = controls_.find(QLatin1String(source));
    if (to && from) to->setText(from->text() + QString::fromUtf8(unit));
  };
  copy("label_ObjectSensorType1", "label_PAR_TOBJ_SENS_TYPE1", "");
  copy("label_ObjectSensorType2", "label_PAR_TOBJ_SENS_TYPE2", "");
  for (const char* name : {"label_SinkSensorType1", "label_SinkSensorType2"}) {
    if (Control* label = controls_.find(QLatin1String(name))) label->setText(QStringLiteral("NTC"));
  }
  copy("label_Bar_ObjectTemp1", "label_PAR_OBJ1_TEMPERATURE", " °C");
  copy("label_Bar_ObjectTemp2", "label_PAR_OBJ2_TEMPERATURE", " °C");
  copy("label_Bar_ActCurrent1", "label_PAR_TEC1_Act_I", " A");
  copy("label_Bar_ActCurrent2", "label_PAR_TEC2_Act_I", " A");
  copy("label_Bar_ActVoltage1", "label_PAR_TEC1_Act_U", " V");
  copy("label_Bar_ActVoltage2", "label_PAR_TEC2_Act_U", " V");

  // The channel is both the instance of the request and the suffix of the label, so channel 2
  // colours label_Bar_ObjectTemp2.
  for (std::uint8_t channel = 1; channel <= 2; ++channel) {
    std::uint32_t state = 0;
    // PAR_Get returns true on failure, so a failed read ends in the default colour. A state above
    // 2 leaves the colour as it was.
    if (params_.access().PAR_Get(kTemperatureStateId, channel, state)) state = 0;
    Control* bar = controls_.find(QStringLiteral("label_Bar_ObjectTemp%1").arg(channel));
    if (!bar) continue;
    if (state == 0) bar->setBackColor(colors::kDefault);
    if (state == 1) bar->setBackColor(colors::kOrange);
    if (state == 2) bar->setBackColor(colors::kLime);
  }
}

void ServiceActions::GetFlashStatus() {
  std::uint32_t status = 0;
  // A failed read leaves the button as it was; after a successful one, only status 1 disables it.
  if (params_.access().PAR_Get(kFlashStatusId, 1, status)) return;
  controls_[QStringLiteral("button_Reset")].setEnabled(status != 1);
}

}  // namespace vkc
