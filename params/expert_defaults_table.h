#pragma once
// Which measurement ADC a controller has, by device type and hardware version, the
// hardware-dependent selection lists of each converter and the sensor configurations offered
// for each variant. The tables are a data file (expert_defaults.json), compiled in.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vkc {

enum class AdcVariant { None, ADS1247A3V, ADS1247A5V, ADS1220 };

// One offered configuration: device values of the measurement selection rows and the ADC
// resistors in ohms.
struct sExpTempDefaults {
  std::int32_t PgaGain = 0;
  std::int32_t PgaBypass = 0;
  std::int32_t CurrentSource = 0;
  std::int32_t CurrentOut2 = 0;
  std::int32_t Rv = 0;
  std::int32_t Rp = 0;
  std::int32_t MeasType = 0;
  std::int32_t SensorType = 0;
};

struct ExpertConfiguration {
  QString name;
  sExpTempDefaults record;
};

struct HardwareVariant {
  AdcVariant variant = AdcVariant::None;
  bool sinkSupply3V = false;  // the sink sensor runs on 3 V instead of 3.3 V
};

class ExpertDefaultsTable {
 public:
  // The table shipped with the program; a broken one stops the program at start.
  static const ExpertDefaultsTable& builtIn();
  // Nothing, with the first fault in `error`, when the text is not a valid table.
  static std::optional<ExpertDefaultsTable> parse(const QByteArray& json, QString* error);

  // `hardwareVersion` is the version x 100 (2.99 is 299).
  HardwareVariant detect(std::int32_t deviceType, std::int32_t hardwareVersion) const;

  // The entries of the hardware-dependent lists, the device value being the position; empty
  // for no variant.
  const QStringList& currentSources(AdcVariant variant) const { return of(variant).currentSources; }
  const QStringList& currentOutputs2(AdcVariant variant) const { return of(variant).currentOutputs2; }
  // The configurations offered, in the order shown; empty for no variant.
  const std::vector<ExpertConfiguration>& configurations(AdcVariant variant) const {
    return of(variant).configurations;
  }

 private:
  friend class ExpertTableReader;

  struct Rule {
    std::vector<std::int32_t> types;
    std::optional<std::int32_t> fromHardwareVersion;
    std::optional<std::int32_t> belowHardwareVersion;
    HardwareVariant result;
  };
  struct Variant {
    QStringList currentSources;
    QStringList currentOutputs2;
    std::vector<ExpertConfiguration> configurations;
  };
  const Variant& of(AdcVariant variant) const { return variants_[static_cast<std::size_t>(variant)]; }

  std::vector<Rule> rules_;
  std::array<Variant, 4> variants_;
};

}  // namespace vkc
