#pragma once
// The object-temperature measurement settings that depend on the controller's measurement ADC:
// at every service connection the variant is read from the device type and hardware version,
// the current-source lists get the converter's entries, and the sensor configurations offered
// for that hardware fill "Hardware depending Default Settings". "Load Settings" copies one
// configuration into the inputs of both channels; nothing is sent until "Write Config".

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "params/converter_variant.h"
#include "params/expert_defaults_table.h"

namespace vkc {

class Control;
class EntryOwners;
class NumberText;
class ParameterAccess;

// The variant of the connected hardware; at most one of the three converter flags is set.
struct ExpertVariantFlags {
  bool gbIsADS1247A3V = false;
  bool gbIsADS1247A5V = false;
  bool gbIsADS1220 = false;
  bool gbIsSinkVps3Vef = false;  // the sink sensor's supply is 3 V instead of 3.3 V
};

class ExpertDefaults {
 public:
  using ControlLookup = std::function<Control&(const QString& name)>;

  // The entries "Load Settings" makes are claimed in `entries` for the converter they fit.
  ExpertDefaults(const ControlLookup& control, ParameterAccess& access, const NumberText& numbers,
                 EntryOwners& entries, const ExpertDefaultsTable& table = ExpertDefaultsTable::builtIn());

  // Reads device type and hardware version ("?VR" 100 and 101 on the service channel; a failed
  // read drops the connection and counts as 0) and fills the hardware-dependent lists when the
  // converter differs from the one they were filled for.
  void ExpObjectRCurrent_Run();
  void ExpObjectRCurrent_FillDropdown();
  void ExpObjectIOUT2_FillDropdown();
  // Enables the defaults group and offers the configurations of the variant.
  void ExpTempLoadDefault_FillDropdown();
  // "Load Settings": the selected configuration into both channels' inputs.
  void ExpTempLoadDefault_CopySettings();

  const ExpertVariantFlags& flags() const { return flags_; }

 private:
  struct Channel {
    Control& pgaGain;
    Control& pgaBypass;
    Control& currentSource;
    Control& currentOut2;
    Control& rv;
    Control& adcAdjustA0;
    Control& adcAdjustA1;
    Control& rp;
    Control& measType;
    Control& sensorType;
    Control& sinkRv;
    Control& sinkVps;
    Control& sinkAdjustA0;
    Control& sinkAdjustA1;
  };
  static Channel channelControls(const ControlLookup& control, int channel);

  AdcVariant variant() const;
  // Entry 0 is the empty "no change" entry; with no variant the lists stay without entries.
  void fillPair(Control& channel1, Control& channel2, const QStringList& entries);
  void copyInto(const Channel& channel, const sExpTempDefaults& record);

  ParameterAccess& access_;
  const NumberText& numbers_;
  EntryOwners& entries_;
  const ExpertDefaultsTable& table_;
  std::array<Channel, 2> channels_;
  Control& group_;
  Control& list_;
  ExpertVariantFlags flags_;
  // The converter the offered configurations are for (they stay offered after the connection ends).
  ConverterVariant offeredFor_;
  // The converter whose entries the current-source lists hold; empty until the first fill.
  std::optional<AdcVariant> listsFilledFor_;
  std::vector<sExpTempDefaults> ExpTempDefaults;
};

}  // namespace vkc
