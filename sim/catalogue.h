#pragma once
// The simulated controller's own description of its parameters: what a real device of
// this family would report for "?PL" and what it starts with after a factory reset.
// Deliberately independent of the service tool's binding table.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vkc::sim {

enum class ParType : std::uint8_t { Float = 0, Int = 1 };

// Class byte of a service parameter identifier.
enum class ParClass : std::uint8_t { Config = 0x00, Live = 0x01, Factory = 0x02 };

// Flags of a catalogue entry.
inline constexpr std::uint8_t kParWritable = 0x01;  // a live value the service tool may write
inline constexpr std::uint8_t kParReadOnly = 0x02;  // a config/factory value that refuses writes

struct ParDef {
  std::uint32_t id;        // service parameter ID: class, instance count, base number
  ParType type;
  double min;
  double max;
  double def;              // default of every instance (see instanceDefault for exceptions)
  std::string_view name;
  std::uint8_t flags = 0;

  ParClass parClass() const { return static_cast<ParClass>(id >> 24); }
  unsigned instances() const { return (id >> 16) & 0xFF; }
  bool writable() const {
    if (flags & kParReadOnly) return false;
    return parClass() != ParClass::Live || (flags & kParWritable) != 0;
  }
};

// The whole service-parameter catalogue, sorted by identifier.
std::span<const ParDef> serviceCatalogue();
const ParDef* findServiceParameter(std::uint32_t id);
// Default of one instance; a few per-channel settings start differently on channel 2.
double instanceDefault(const ParDef& def, unsigned instance);

// Values of the ZrCom numbering ("?VR", "VS", "?VL", "?VM"). Each is an alias of a
// service parameter, with the same instance numbering. The everyday values have short
// numbers of their own (100 device type, 1000 object temperature, ...); besides, every
// service parameter is reachable under its catalogue number (zrComNumberOf), so the
// whole catalogue can be read and written through ZrCom.
struct ZrComDef {
  std::uint16_t zrId;
  std::uint32_t serviceId;
  std::string_view name;
};

// All ZrCom values, sorted by number.
std::span<const ZrComDef> zrComCatalogue();
const ZrComDef* findZrComParameter(std::uint16_t zrId);
// The catalogue number of a service parameter: 10000 + its base number (the low 16 bits of
// its identifier) for a configuration value, 20000 + for a live value, 30000 + for a
// factory value.
std::uint16_t zrComNumberOf(std::uint32_t serviceId);

// ZrCom identifiers of the display texts ("?VB", "VB"): default, alternative and start-up
// text of display lines 1 to 4.
inline constexpr std::uint16_t kDisplayTextFirstId = 6024;
inline constexpr std::uint16_t kDisplayTextLastId = 6026;
inline constexpr unsigned kDisplayLines = 4;
inline constexpr std::size_t kDisplayTextBytes = 232;  // including the terminating zero

// Identifiers the live model and the request modules use by name.
namespace pid {
// Configuration, per channel
inline constexpr std::uint32_t kInputMode = 0x00020000;
inline constexpr std::uint32_t kOutputEnable = 0x00020002;
inline constexpr std::uint32_t kSetCurrent = 0x00020004;
inline constexpr std::uint32_t kSetVoltage = 0x00020006;
inline constexpr std::uint32_t kCurrentLimit = 0x00020008;
inline constexpr std::uint32_t kVoltageLimit = 0x0002000A;
inline constexpr std::uint32_t kCurrentErrorThreshold = 0x0002000C;
inline constexpr std::uint32_t kVoltageErrorThreshold = 0x0002000E;
inline constexpr std::uint32_t kTargetTemp = 0x00020014;
inline constexpr std::uint32_t kProximityWidth = 0x00020016;
inline constexpr std::uint32_t kCoarseRamp = 0x0002001A;
inline constexpr std::uint32_t kKp = 0x0002001C;
inline constexpr std::uint32_t kTi = 0x0002001E;
inline constexpr std::uint32_t kTd = 0x00020020;
inline constexpr std::uint32_t kModelization = 0x00020022;
inline constexpr std::uint32_t kPeltierImax = 0x00020024;
inline constexpr std::uint32_t kPolarity = 0x0002002C;
inline constexpr std::uint32_t kResistorResistance = 0x0002002E;
inline constexpr std::uint32_t kResistorImax = 0x00020030;
inline constexpr std::uint32_t kObjOffset = 0x00020032;
inline constexpr std::uint32_t kObjGain = 0x00020034;
inline constexpr std::uint32_t kObjLowerError = 0x00020036;
inline constexpr std::uint32_t kObjUpperError = 0x00020038;
inline constexpr std::uint32_t kObjMaxRamp = 0x0002003A;
inline constexpr std::uint32_t kSinkOffset = 0x00020048;
inline constexpr std::uint32_t kSinkGain = 0x0002004A;
inline constexpr std::uint32_t kSinkLowerError = 0x0002004C;
inline constexpr std::uint32_t kSinkUpperError = 0x0002004E;
inline constexpr std::uint32_t kSinkMode = 0x0002005E;
inline constexpr std::uint32_t kSinkFixedTemp = 0x00020060;
inline constexpr std::uint32_t kObjCurrentSource = 0x00020064;
inline constexpr std::uint32_t kStabilityDeviation = 0x00020074;
inline constexpr std::uint32_t kStabilityTime = 0x00020076;
inline constexpr std::uint32_t kFanEnable = 0x00020087;
inline constexpr std::uint32_t kFanTempSource = 0x00020089;
inline constexpr std::uint32_t kFanTargetTemp = 0x0002008B;
inline constexpr std::uint32_t kFanKp = 0x0002008D;
inline constexpr std::uint32_t kFanSpeedMin = 0x00020093;
inline constexpr std::uint32_t kFanSpeedMax = 0x00020095;
inline constexpr std::uint32_t kDPartDamping = 0x000200AC;
inline constexpr std::uint32_t kControlSpeed = 0x000200BC;
inline constexpr std::uint32_t kSelfCheckPeriod = 0x000200F9;
inline constexpr std::uint32_t kSelfCheckThrowError = 0x000200FB;
inline constexpr std::uint32_t kDeviceAddress = 0x00010012;
inline constexpr std::uint32_t kFlashSaveOff = 0x0001009D;
// Live
inline constexpr std::uint32_t kDeviceTemp = 0x0101001B;
inline constexpr std::uint32_t kInputVoltage = 0x0101001C;
inline constexpr std::uint32_t kMediumSupply = 0x0101001D;
inline constexpr std::uint32_t kSupply33 = 0x0101001E;
inline constexpr std::uint32_t kErrorNumber = 0x01010020;
inline constexpr std::uint32_t kFirmwareVersion = 0x01010023;
inline constexpr std::uint32_t kFirmwareBuild = 0x01010024;
inline constexpr std::uint32_t kErrorInstance = 0x01010025;
inline constexpr std::uint32_t kErrorParameter = 0x01010026;
inline constexpr std::uint32_t kSystickMax = 0x01010031;
inline constexpr std::uint32_t kSystickAvg = 0x01010032;
inline constexpr std::uint32_t kFlashStatus = 0x010100A6;
inline constexpr std::uint32_t kOutputCurrentSum = 0x010100A9;
inline constexpr std::uint32_t kGpioInputStates = 0x010100AE;
inline constexpr std::uint32_t kMaxOutputCurrentNow = 0x010100C8;
inline constexpr std::uint32_t kMaxDeviceTemp = 0x010100C9;
inline constexpr std::uint32_t kSinkFilterReset = 0x010100E2;
inline constexpr std::uint32_t kDebugU_A = 0x0102000B;
inline constexpr std::uint32_t kDebugI_A = 0x0102000D;
inline constexpr std::uint32_t kDebugU_B = 0x0102000F;
inline constexpr std::uint32_t kDebugI_B = 0x01020011;
inline constexpr std::uint32_t kRelPwmLevel = 0x01020013;
inline constexpr std::uint32_t kActualCurrent = 0x01020017;
inline constexpr std::uint32_t kActualVoltage = 0x01020019;
inline constexpr std::uint32_t kObjAdcRaw = 0x01020021;
inline constexpr std::uint32_t kControlVariable = 0x0102002B;
inline constexpr std::uint32_t kThermalModelCurrent = 0x0102002D;
inline constexpr std::uint32_t kRampNominalTemp = 0x0102002F;
inline constexpr std::uint32_t kPidLowerLimit = 0x0102003E;
inline constexpr std::uint32_t kPidUpperLimit = 0x01020040;
inline constexpr std::uint32_t kSinkSensorR = 0x01020042;
inline constexpr std::uint32_t kObjSensorR = 0x01020044;
inline constexpr std::uint32_t kObjectTemp = 0x01020058;
inline constexpr std::uint32_t kSinkTemp = 0x0102005A;
inline constexpr std::uint32_t kStabilityState = 0x01020084;
inline constexpr std::uint32_t kTargetTempLive = 0x010200A2;
inline constexpr std::uint32_t kRelCoolingPower = 0x010200AF;
inline constexpr std::uint32_t kFanSpeed = 0x010200B3;
inline constexpr std::uint32_t kSinkMeasTemp = 0x010200C4;
inline constexpr std::uint32_t kObjMeasTemp = 0x010200C6;
inline constexpr std::uint32_t kControlTimeBase = 0x010200CE;
inline constexpr std::uint32_t kObjDiffVoltage = 0x010200D4;
inline constexpr std::uint32_t kSelfTestTrigger = 0x010200DA;
inline constexpr std::uint32_t kSelfCheckAvdd = 0x010200DC;
inline constexpr std::uint32_t kSelfCheckIrs = 0x010200DE;
inline constexpr std::uint32_t kSelfCheckVref = 0x010200E0;
inline constexpr std::uint32_t kSelfCheckVub = 0x010200F1;
inline constexpr std::uint32_t kSelfCheckVua = 0x010200F3;
inline constexpr std::uint32_t kSelfCheckVia = 0x010200F5;
inline constexpr std::uint32_t kAbsPwmA = 0x010200E4;
// The lookup-table executor's values (ZrCom 52000 to 52012)
inline constexpr std::uint32_t kLutStart = 0x01020300;
inline constexpr std::uint32_t kLutCancel = 0x01020301;
inline constexpr std::uint32_t kLutStatus = 0x01020302;
inline constexpr std::uint32_t kLutIndex = 0x01020303;
inline constexpr std::uint32_t kLutTableId = 0x0102030A;
inline constexpr std::uint32_t kLutRepetitions = 0x0102030C;
inline constexpr std::uint32_t kAbsPwmB = 0x010200E6;
inline constexpr std::uint32_t kSinkAdcRaw = 0x01040027;
inline constexpr std::uint32_t kPowerStageTemp = 0x010400EC;
// Factory
inline constexpr std::uint32_t kHardwareVersion = 0x02010000;
inline constexpr std::uint32_t kSerialNumber = 0x02010001;
inline constexpr std::uint32_t kDeviceType = 0x02010002;
inline constexpr std::uint32_t kMaxOutputCurrentRating = 0x02010006;
inline constexpr std::uint32_t kObjAdcRs = 0x02020011;
}  // namespace pid

}  // namespace vkc::sim
