#include "params/expert_defaults.h"

#include "controls/control.h"
#include "params/entry_owners.h"
#include "params/number_text.h"
#include "params/parameter_access.h"

namespace vkc {
namespace {

constexpr std::uint16_t kDeviceTypeZrId = 100;
constexpr std::uint16_t kHardwareVersionZrId = 101;  // version x 100
// The sink sensor's ADC resistor on every hardware, and its supply in volts.
constexpr int kSinkRv = 5600;
constexpr double kSinkSupply3V = 3.0;
constexpr double kSinkSupply33V = 3.3;

}  // namespace

ExpertDefaults::Channel ExpertDefaults::channelControls(const ControlLookup& control, int channel) {
  auto named = [&control, channel](const char* pattern) -> Control& {
    return control(QString::fromLatin1(pattern).arg(channel));
  };
  return Channel{named("comboBox_TempMeasCh%1PGAGain"),  named("comboBox_PAR_TOBJ_PGA_BYPASS%1"),
                 named("comboBox_TempMeasCh%1_ISource"), named("comboBox_PAR_TOBJ_IOUT2%1"),
                 named("textBox_PAR_ZR_TOBJ_RV%1"),      named("textBox_PAR_TO%1_ADCADJ_A0"),
                 named("textBox_PAR_TO%1_ADCADJ_A1"),    named("textBox_PAR_TOBJ_RP%1"),
                 named("comboBox_PAR_TOBJ_MEAS_TYPE%1"), named("comboBox_PAR_TOBJ_SENS_TYPE%1"),
                 named("textBox_PAR_ZR_TSINK_RV%1"),     named("textBox_PAR_TSINK_VPS%1"),
                 named("textBox_PAR_TS%1_ADCADJ_A0"),    named("textBox_PAR_TS%1_ADCADJ_A1")};
}

ExpertDefaults::ExpertDefaults(const ControlLookup& control, ParameterAccess& access, const NumberText& numbers,
                               EntryOwners& entries, const ExpertDefaultsTable& table)
    : access_(access),
      numbers_(numbers),
      entries_(entries),
      table_(table),
      channels_{channelControls(control, 1), channelControls(control, 2)},
      group_(control(QStringLiteral("groupBox_ExpertTempLoadDefault"))),
      list_(control(QStringLiteral("comboBox_ExpertTempLoadDefault"))) {}

AdcVariant ExpertDefaults::variant() const {
  if (flags_.gbIsADS1247A3V) return AdcVariant::ADS1247A3V;
  if (flags_.gbIsADS1247A5V) return AdcVariant::ADS1247A5V;
  if (flags_.gbIsADS1220) return AdcVariant::ADS1220;
  return AdcVariant::None;
}

void ExpertDefaults::ExpObjectRCurrent_Run() {
  flags_ = {};
  // A failed read leaves the 0 preset, which is no device type.
  std::uint32_t deviceType = 0;
  std::uint32_t hardwareVersion = 0;
  access_.ZR_ValueGet(kDeviceTypeZrId, 1, deviceType);
  access_.ZR_ValueGet(kHardwareVersionZrId, 1, hardwareVersion);

  const HardwareVariant found =
      table_.detect(static_cast<std::int32_t>(deviceType), static_cast<std::int32_t>(hardwareVersion));
  flags_.gbIsADS1247A3V = found.variant == AdcVariant::ADS1247A3V;
  flags_.gbIsADS1247A5V = found.variant == AdcVariant::ADS1247A5V;
  flags_.gbIsADS1220 = found.variant == AdcVariant::ADS1220;
  flags_.gbIsSinkVps3Vef = found.sinkSupply3V;
  entries_.converterDetected({found.variant, found.sinkSupply3V});

  // A reconnection to the same converter keeps what the user chose (for example by "Load
  // Settings"): refilling would reset the current source to the empty entry while the other
  // sensor inputs keep their values, and "Write Config" would then write a half set-up.
  if (listsFilledFor_ == found.variant) return;
  ExpObjectRCurrent_FillDropdown();
  ExpObjectIOUT2_FillDropdown();
  listsFilledFor_ = found.variant;
}

void ExpertDefaults::fillPair(Control& channel1, Control& channel2, const QStringList& entries) {
  const QStringList items = entries.isEmpty() ? QStringList{} : QStringList{QString()} + entries;
  for (Control* list : {&channel1, &channel2}) {
    list->setEnabled(true);
    list->setItems(items);
    // The empty entry: the next write leaves the setting as the device has it.
    list->setSelectedIndex(items.isEmpty() ? -1 : 0);
  }
}

void ExpertDefaults::ExpObjectRCurrent_FillDropdown() {
  fillPair(channels_[0].currentSource, channels_[1].currentSource, table_.currentSources(variant()));
}

void ExpertDefaults::ExpObjectIOUT2_FillDropdown() {
  fillPair(channels_[0].currentOut2, channels_[1].currentOut2, table_.currentOutputs2(variant()));
}

void ExpertDefaults::ExpTempLoadDefault_FillDropdown() {
  group_.setEnabled(true);
  offeredFor_ = {variant(), flags_.gbIsSinkVps3Vef};
  QStringList names;
  ExpTempDefaults.clear();
  for (const ExpertConfiguration& configuration : table_.configurations(variant())) {
    names.append(configuration.name);
    ExpTempDefaults.push_back(configuration.record);
  }
  list_.setItems(names);
  // Nothing is chosen for the user: "Load Settings" does nothing until a sensor is picked.
  list_.setSelectedIndex(-1);
}

void ExpertDefaults::ExpTempLoadDefault_CopySettings() {
  const int selected = list_.selectedIndex();
  if (selected < 0 || selected >= static_cast<int>(ExpTempDefaults.size())) return;
  const sExpTempDefaults& record = ExpTempDefaults[static_cast<std::size_t>(selected)];
  for (const Channel& channel : channels_) copyInto(channel, record);
}

void ExpertDefaults::copyInto(const Channel& channel, const sExpTempDefaults& record) {
  // List entry 0 is the empty entry, so device value v is entry v + 1.
  channel.pgaGain.setSelectedIndex(record.PgaGain + 1);
  channel.pgaBypass.setSelectedIndex(record.PgaBypass + 1);
  channel.currentSource.setSelectedIndex(record.CurrentSource + 1);
  channel.rv.setText(numbers_.integer(record.Rv));
  channel.adcAdjustA0.setText(QStringLiteral("0"));
  channel.adcAdjustA1.setText(QStringLiteral("1"));
  channel.rp.setText(numbers_.integer(record.Rp));
  channel.currentOut2.setSelectedIndex(record.CurrentOut2 + 1);
  channel.measType.setSelectedIndex(record.MeasType + 1);
  channel.sensorType.setSelectedIndex(record.SensorType + 1);
  channel.sinkRv.setText(numbers_.integer(kSinkRv));
  channel.sinkVps.setText(numbers_.general(flags_.gbIsSinkVps3Vef ? kSinkSupply3V : kSinkSupply33V));
  channel.sinkAdjustA0.setText(QStringLiteral("0"));
  channel.sinkAdjustA1.setText(QStringLiteral("1"));
  // Every input of the set-up, also one that held the same value before: it now belongs to
  // the connected controller and to the converter the set-up was offered for.
  for (const Control* input : {&channel.pgaGain, &channel.pgaBypass, &channel.currentSource, &channel.rv,
                               &channel.adcAdjustA0, &channel.adcAdjustA1, &channel.rp, &channel.currentOut2,
                               &channel.measType, &channel.sensorType, &channel.sinkRv, &channel.sinkVps,
                               &channel.sinkAdjustA0, &channel.sinkAdjustA1}) {
    entries_.claim(*input, EntrySource::Defaults, {}, offeredFor_);
  }
}

}  // namespace vkc
