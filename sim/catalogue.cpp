/*
 * Holds the simulated controller's parameters and finds them by 32-bit service id or by 16-bit
 * ZrCom number. The hand-written rows are copied into vectors and sorted at first use, and both
 * lookups bisect those vectors. The ZrCom table is built from the service table: each parameter
 * gets a number computed from its id, and some have a hand-picked one as well. A default comes
 * from the parameter's own row unless another table overrides it for that instance. Nothing
 * changes after the build, so returned spans and pointers stay usable until the program's statics
 * are destroyed.
 */
#include "sim/catalogue.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vkc::sim {
namespace {

// The one-letter aliases keep each table row on one line; the unnamed namespace keeps them out of
// other source files.
constexpr ParType F = ParType::Float;
constexpr ParType I = ParType::Int;
// Shared upper limit of the float rows with a wide span, such as resistances and auto tuning
// results; a change here moves all of those ranges together.
constexpr double kBig = 1.0e7;
// Written as a double because limits of integer and float rows share the same columns. A double
// holds every 32-bit integer exactly, so -kIntMax - 1 in the table gives exactly -2147483648 with
// no integer overflow.
constexpr double kIntMax = 2147483647.0;

// Ratings of the simulated hardware: a 2 x 15 A / 25 V Peltier controller on a 24 V supply.
constexpr double kImax = 15.0;
// Rows that use kImax and kUmax follow a change of the ratings, for example the maximum output
// current of 2 * 15 = 30. The upper limits of the two error thresholds, 16.5 and 27.5, lie ten
// percent above the ratings but are literals, so they have to be changed by hand.
constexpr double kUmax = 25.0;

// clang-format off
const ParDef kCatalogue[] = {
  // ---- configuration, device-wide ----
  {0x00010010, I, 0, 2, 0, "General Operating Mode"},
  {0x00010012, I, 0, 254, 0, "Device Address"},
  {0x00010026, I, 1, 127, 1, "CANopen Node ID"},
  {0x00010027, I, 10, 1000, 125, "CANopen Bit Rate"},
  {0x00010028, I, 0, 1, 0, "CAN1 Enable"},
  {0x0001006F, I, 0, 2, 0, "Hardware Test Mode"},
  {0x00010078, I, 0, 3, 0, "Display Type"},
  {0x0001009D, I, 0, 1, 0, "Save Data to Flash"},
  {0x000100A0, I, 0, 1, 0, "Fan PWM Frequency"},
  {0x000100A3, F, 0, 86400, 0, "Delay till Reset"},
  {0x000100AE, I, 0, 36000, 0, "Connection Watchdog Timeout (0.1 s)"},
  {0x000100B7, I, 0, 1, 0, "Device Temperature Mode"},
  {0x000100FD, I, 0, 1, 0, "Output Stage Switching Frequency"},
  // ---- configuration, per channel ----
  {0x00020000, I, 0, 2, 2, "Output Stage Input Selection"},
  {0x00020002, I, 0, 3, 0, "Output Enable"},
  {0x00020004, F, -kImax, kImax, 0, "Set Current"},
  {0x00020006, F, 0, kUmax, 5.0, "Set Voltage"},
  {0x00020008, F, 0, kImax, 2.0, "Current Limitation"},
  {0x0002000A, F, 0, kUmax, 8.0, "Voltage Limitation"},
  {0x0002000C, F, 0, 16.5, 3.0, "Current Error Threshold"},
  {0x0002000E, F, 0, 27.5, 10.0, "Voltage Error Threshold"},
  {0x00020014, F, -200, 400, 25.0, "Target Object Temperature"},
  {0x00020016, F, 0, 200, 1.0, "Proximity Width"},
  {0x0002001A, F, 0, 100, 1.0, "Coarse Temp Ramp"},
  {0x0002001C, F, 0, 1000, 50.0, "Kp"},
  {0x0002001E, F, 0, 10000, 20.0, "Ti"},
  {0x00020020, F, 0, 1000, 0.0, "Td"},
  {0x00020022, I, 0, 2, 0, "Modelization for Thermal Power Control"},
  {0x00020024, F, 0, kImax, 6.0, "Peltier Maximum Current"},
  {0x0002002A, F, 0, 200, 70.0, "Peltier Delta Temp dTmax"},
  {0x0002002C, I, 0, 1, 0, "Positive Current is"},
  {0x0002002E, F, 0.01, 1000, 2.0, "Resistor Resistance"},
  {0x00020030, F, 0, kImax, 2.0, "Resistor Maximum Current"},
  {0x00020032, F, -200, 200, 0.0, "Object Temperature Offset"},
  {0x00020034, F, 0.5, 1.5, 1.0, "Object Temperature Gain"},
  {0x00020036, F, -200, 400, -20.0, "Object Lower Error Threshold"},
  {0x00020038, F, -200, 400, 100.0, "Object Upper Error Threshold"},
  {0x0002003A, F, 0, 1000, 10.0, "Object Max Temp Change"},
  {0x0002003C, F, -200, 400, 0.0, "Object NTC T1"},
  {0x0002003E, F, 0, kBig, 32650.0, "Object NTC R1"},
  {0x00020040, F, -200, 400, 25.0, "Object NTC T2"},
  {0x00020042, F, 0, kBig, 10000.0, "Object NTC R2"},
  {0x00020044, F, -200, 400, 80.0, "Object NTC T3"},
  {0x00020046, F, 0, kBig, 1268.0, "Object NTC R3"},
  {0x00020048, F, -200, 200, 0.0, "Sink Temperature Offset"},
  {0x0002004A, F, 0.5, 1.5, 1.0, "Sink Temperature Gain"},
  {0x0002004C, F, -200, 400, -20.0, "Sink Lower Error Threshold"},
  {0x0002004E, F, -200, 400, 80.0, "Sink Upper Error Threshold"},
  {0x00020050, F, 0, 1000, 10.0, "Sink Max Temp Change"},
  {0x00020052, F, -200, 400, 0.0, "Sink NTC T1"},
  {0x00020054, F, 0, kBig, 32650.0, "Sink NTC R1"},
  {0x00020056, F, -200, 400, 25.0, "Sink NTC T2"},
  {0x00020058, F, 0, kBig, 10000.0, "Sink NTC R2"},
  {0x0002005A, F, -200, 400, 80.0, "Sink NTC T3"},
  {0x0002005C, F, 0, kBig, 1268.0, "Sink NTC R3"},
  {0x0002005E, I, 0, 1, 0, "Sink Temperature Selection"},
  {0x00020060, F, -200, 400, 25.0, "Sink Fixed Temperature"},
  {0x00020062, I, 0, 9, 3, "Object PGA Gain"},
  {0x00020064, I, 0, 7, 6, "Object Current Source"},
  {0x00020066, I, 0, 3, 1, "Object Sensor Type"},
  {0x00020074, F, 0, 100, 0.1, "Stability Temperature Deviation"},
  {0x00020076, F, 0, 3600, 10.0, "Stability Min Time in Window"},
  {0x00020087, I, 0, 1, 1, "Fan Control Enable"},
  {0x00020089, I, 0, 4, 0, "Fan Actual Temperature Source"},
  {0x0002008B, F, -200, 400, 30.0, "Fan Target Temperature"},
  {0x0002008D, F, 0, 1000, 10.0, "Fan Temperature Kp"},
  {0x0002008F, F, 0, 10000, 30.0, "Fan Temperature Ti"},
  {0x00020091, F, 0, 1000, 0.0, "Fan Temperature Td"},
  {0x00020093, F, 0, 20000, 1000.0, "Fan 0% Speed"},
  {0x00020095, F, 0, 20000, 6000.0, "Fan 100% Speed"},
  {0x00020097, F, 0, 1000, 0.1, "Fan Speed Kp"},
  {0x00020099, F, 0, 10000, 1.0, "Fan Speed Ti"},
  {0x0002009B, F, 0, 1000, 0.0, "Fan Speed Td"},
  {0x0002009E, I, 0, 5, 0, "Object Temperature Source Selection"},
  {0x000200A1, F, 0, 36000, 600.0, "Max Stabilization Time"},
  {0x000200A4, F, -200, 400, 0.0, "GPIO Temp Up/Down Lower Limit"},
  {0x000200A6, F, -200, 400, 50.0, "GPIO Temp Up/Down Upper Limit"},
  {0x000200A8, F, 0, 100, 1.0, "GPIO Temp Up/Down Step Size"},
  {0x000200AA, I, 0, 1, 0, "Bypassing Fan Speed Controller"},
  {0x000200AC, F, 0, 1, 0.0, "D Part Damping PT1"},
  {0x000200AF, I, 0, 100000, 1000, "Supply Limit Error Delay"},
  {0x000200B1, I, 0, 4, 1, "Pump Actual Temperature Source"},
  {0x000200B3, F, -200, 400, 30.0, "Pump ON Threshold"},
  {0x000200B5, F, -200, 400, 25.0, "Pump OFF Threshold"},
  {0x000200B8, I, 0, 1, 0, "Fan Surveillance"},
  {0x000200BA, I, 0, 1, 0, "Sink Upper ADC Limit Error"},
  {0x000200BC, I, 0, 2, 0, "Control Speed"},
  {0x000200BE, I, 0, 2, 0, "Object Observe Mode"},
  {0x000200C7, F, -200, 400, 0.0, "Cool/Heat Only Lower Boundary"},
  {0x000200C9, F, -200, 400, 100.0, "Cool/Heat Only Upper Boundary"},
  {0x000200CB, F, -200, 400, 20.0, "Alternative Target Temperature 1"},
  {0x000200CD, F, -200, 400, 30.0, "Alternative Target Temperature 2"},
  {0x000200CF, F, -200, 400, 40.0, "Alternative Target Temperature 3"},
  {0x000200D1, F, -200, 400, 25.0, "Voltage Conversion Reference Temp"},
  {0x000200D3, F, -10, 10, 0.0, "Voltage Conversion Reference Voltage"},
  {0x000200D5, F, -10, 10, 0.01, "Voltage Conversion Slope"},
  {0x000200D7, I, 0, 1, 0, "Object Measurement Type"},
  {0x000200D9, I, 0, 6, 0, "Object Current Source 2 Out"},
  {0x000200DB, I, 0, 1, 0, "Object PGA Bypass"},
  {0x000200DD, F, 0, 20000, 1500.0, "Fan Min Speed Start"},
  {0x000200DF, F, 0, 20000, 1000.0, "Fan Min Speed Stop"},
  {0x000200F9, I, 0, 86400, 0, "ADS Self Check Period"},
  {0x000200FB, I, 0, 1, 0, "ADS Self Check Throw Error"},
  // ---- configuration, per serial interface / display line / GPIO pin ----
  {0x000300C0, I, 1200, 1000000, 57600, "Base Baud Rate"},
  {0x000300C3, I, 0, 100000, 0, "Response Delay"},
  {0x00040079, I, 0, 3, 0, "Display Alternative Mode"},
  {0x0008007F, I, 0, 23, 0, "GPIO Function"},
  {0x000800E1, I, 0, 1, 0, "GPIO Logic"},
  {0x000800E9, I, 0, 5, 0, "GPIO Hardware Configuration"},
  {0x000800F1, I, 1, 2, 1, "GPIO Channel"},
  // ---- live, device-wide ----
  {0x0101001B, F, -100, 200, 25.0, "Device Temperature"},
  {0x0101001C, F, 0, 100, 24.0, "Driver Input Voltage"},
  {0x0101001D, F, 0, 20, 10.0, "Medium Internal Supply"},
  {0x0101001E, F, 0, 5, 3.3, "3.3V Internal Supply"},
  {0x01010020, I, 0, 255, 0, "Error Number"},
  {0x01010023, I, 0, 65535, 512, "Firmware Version"},
  {0x01010024, I, 0, 65535, 53, "Firmware Build Number"},
  {0x01010025, I, 0, 255, 0, "Error Instance"},
  {0x01010026, I, 0, 65535, 0, "Error Parameter"},
  {0x01010031, I, 0, 100000, 0, "Main Process Execution Time Max"},
  {0x01010032, I, 0, 100000, 0, "Main Process Execution Time Avg"},
  {0x010100A6, I, 0, 1, 0, "Flash Status"},
  {0x010100A9, F, -100, 100, 0.0, "Actual Output Current Sum"},
  {0x010100AE, I, 0, 255, 0, "GPIO Input States"},
  {0x010100C8, F, 0, 100, 2 * kImax, "Maximum Output Current"},
  {0x010100C9, F, -100, 200, 85.0, "Maximum Device Temperature"},
  {0x010100E2, I, 0, 1, 0, "Sink Filter Reset", kParWritable},
  {0x010100E8, I, 0, 1, 0, "Hardware Test Status", kParWritable},
  {0x010100E9, I, 0, 1, 0, "Hardware Test GPIO Error Enable", kParWritable},
  {0x010100EA, I, 0, 1, 0, "Hardware Test Comm Error Enable", kParWritable},
  {0x010100EB, I, 0, 1, 0, "Ignore Branch ID", kParWritable},
  // ---- live, per channel ----
  {0x0102000B, F, -100, 100, 0.0, "Debug U A"},
  {0x0102000D, F, -100, 100, 0.0, "Debug I A"},
  {0x0102000F, F, -100, 100, 0.0, "Debug U B"},
  {0x01020011, F, -100, 100, 0.0, "Debug I B"},
  {0x01020013, F, -100, 100, 0.0, "Relative PWM Level"},
  {0x01020017, F, -100, 100, 0.0, "Actual Output Current"},
  {0x01020019, F, -100, 100, 0.0, "Actual Output Voltage"},
  {0x01020021, I, 0, 8388607, 0, "Object Sensor Raw ADC Value"},
  {0x0102002B, F, -100, 100, 0.0, "PID Control Variable"},
  {0x0102002D, F, -100, 100, 0.0, "Thermal Power Model Current"},
  {0x0102002F, F, -200, 400, 25.0, "(Ramp) Nominal Object Temperature"},
  {0x01020033, F, -100, 100, 0.0, "Common Load Symmetry Correction"},
  {0x0102003E, F, -100, 100, -100.0, "PID Lower Limitation"},
  {0x01020040, F, -100, 100, 100.0, "PID Upper Limitation"},
  {0x01020042, F, 0, kBig, 10000.0, "Sink Sensor Resistance"},
  {0x01020044, F, 0, kBig, 109.7, "Object Sensor Resistance"},
  {0x01020046, F, 0, kBig, 0.0, "Object Lowest Resistance"},
  {0x01020048, F, 0, kBig, 0.0, "Object Highest Resistance"},
  {0x0102004A, F, -300, 1000, 0.0, "Object Temperature at Lowest ADC"},
  {0x0102004C, F, -300, 1000, 0.0, "Object Temperature at Highest ADC"},
  {0x0102004E, F, 0, kBig, 0.0, "Sink Lowest Resistance"},
  {0x01020050, F, 0, kBig, 0.0, "Sink Highest Resistance"},
  {0x01020052, F, -300, 1000, 0.0, "Sink Temperature at Lowest Resistance"},
  {0x01020054, F, -300, 1000, 0.0, "Sink Temperature at Highest Resistance"},
  {0x01020058, F, -300, 1000, 25.0, "Object Temperature"},
  {0x0102005A, F, -300, 1000, 25.0, "Sink Temperature"},
  {0x01020084, I, 0, 2, 0, "Temperature Stability State"},
  {0x010200A2, F, -300, 1000, 25.0, "Target Object Temperature (live)"},
  {0x010200AF, F, 0, 100, 0.0, "Fan Relative Cooling Power"},
  {0x010200B3, F, 0, 20000, 0.0, "Fan Actual Speed"},
  {0x010200C4, F, -300, 1000, 25.0, "Sink Sensor Temperature"},
  {0x010200C6, F, -300, 1000, 25.0, "Object Sensor Temperature"},
  {0x010200CE, F, 0, 10, 0.1, "Temperature Control Time Base"},
  {0x010200D4, F, -10, 10, 0.0, "Object Differential Voltage"},
  {0x010200D6, F, -10, 10, 0.0, "Object Lowest Voltage"},
  {0x010200D8, F, -10, 10, 0.0, "Object Highest Voltage"},
  {0x010200DA, I, 0, 1, 0, "ADS Self Check Trigger", kParWritable},
  {0x010200DC, F, 0, 10, 0.0, "ADS Self Check AVDD"},
  {0x010200DE, F, 0, 0.01, 0.0, "ADS Self Check IRs"},
  {0x010200E0, F, 0, 10, 0.0, "ADS Self Check VRef"},
  {0x010200E4, F, -100, 100, 0.0, "Absolute PWM Level A"},
  {0x010200E6, F, -100, 100, 0.0, "Absolute PWM Level B"},
  {0x010200F1, F, -10, 10, 0.0, "ADS Self Check VUB"},
  {0x010200F3, F, -10, 10, 0.0, "ADS Self Check VUA"},
  {0x010200F5, F, -10, 10, 0.0, "ADS Self Check VIA"},
  // the lookup-table executor
  {0x01020300, I, 0, 1, 0, "Lookup Table Start", kParWritable},
  {0x01020301, I, 0, 1, 0, "Lookup Table Cancel", kParWritable},
  {0x01020302, I, 0, 6, 0, "Lookup Table Status"},
  {0x01020303, I, 0, 8191, 0, "Lookup Table Executed Record"},
  {0x0102030A, I, -kIntMax - 1, kIntMax, 0, "Lookup Table ID to Execute", kParWritable},
  {0x0102030C, I, -kIntMax - 1, kIntMax, 1, "Lookup Table Number of Executions", kParWritable},
  // the auto tuning (ZrCom 51000 to 51024)
  {0x01020320, I, 0, 1, 0, "Auto Tuning Start", kParWritable},
  {0x01020321, I, 0, 1, 0, "Auto Tuning Cancel", kParWritable},
  {0x01020322, I, 0, 1, 0, "Auto Tuning Thermal Model Speed", kParWritable},
  {0x0102032A, F, 0, kBig, 0.0, "Auto Tuning Raw Value 2a"},
  {0x0102032B, F, 0, 200, 0.0, "Auto Tuning Raw Value 2d"},
  {0x0102032C, F, 0, kBig, 0.0, "Auto Tuning Raw Value Ku"},
  {0x0102032D, F, 0, kBig, 0.0, "Auto Tuning Raw Value Tu"},
  {0x0102032E, F, 0, kBig, 0.0, "Auto Tuning Fast PID Kp"},
  {0x0102032F, F, 0, kBig, 0.0, "Auto Tuning Fast PID Ti"},
  {0x01020330, F, 0, kBig, 0.0, "Auto Tuning Fast PID Td"},
  {0x01020331, F, 0, kBig, 0.0, "Auto Tuning Coarse Temp Ramp"},
  {0x01020332, F, 0, kBig, 0.0, "Auto Tuning Proximity Width"},
  {0x01020334, I, 0, 10, 0, "Auto Tuning Status"},
  {0x01020335, F, 0, 100, 0.0, "Auto Tuning Progress"},
  {0x01020336, F, 0, kBig, 0.0, "Auto Tuning Slow PI Kp"},
  {0x01020337, F, 0, kBig, 0.0, "Auto Tuning Slow PI Ti"},
  {0x01020338, F, 0, 1, 0.0, "Auto Tuning D Part Damping PT1"},
  // ---- live, per sink sensor / power-stage sensor ----
  {0x01040027, I, 0, 4095, 2048, "Sink Sensor Raw ADC Value"},
  {0x010400EC, F, -100, 200, 25.0, "Power Stage Temperature"},
  // ---- factory ----
  {0x02010000, I, 0, 65535, 300, "Hardware Version"},
  {0x02010001, I, 0, kIntMax, 4711, "Serial Number"},
  {0x02010002, I, 0, 65535, 4415, "Device Type"},
  {0x02010003, I, 0, 10000, 600, "Output Power Limitation"},
  {0x02010004, I, 0, 2, 0, "Input Voltage Range"},
  {0x02010005, I, 0, 65535, 500, "Min Firmware Version"},
  {0x02010006, I, 0, 100, static_cast<int>(kImax), "Max Output Current"},
  {0x0202000B, F, 0, kBig, 5600.0, "Sink ADC Rv"},
  {0x0202000D, F, -1000, 1000, 0.0, "Sink ADC Calibration Offset"},
  {0x0202000F, F, 0.5, 1.5, 1.0, "Sink ADC Calibration Gain"},
  {0x02020011, F, 0, kBig, 1500.0, "Object ADC Rs"},
  {0x02020013, F, -1000, 1000, 0.0, "Object ADC Calibration Offset"},
  {0x02020015, F, 0.5, 1.5, 1.0, "Object ADC Calibration Gain"},
  {0x02020017, F, 0, 10, 3.0, "Sink ADC Vps"},
  {0x02020019, I, 0, 16, 0, "Rack Output Terminal"},
  {0x0202001B, F, 0, kBig, 0.0, "Object ADC Rp"},
};

// Per-channel defaults that follow the channel: on channel 2 the fan, pump and object
// sources point at channel 2's own sensors.
struct InstanceDefault {
  // Compared with the id of the catalogue row; an override whose id is not in the catalogue has no
  // effect on the other parameters.
  std::uint32_t id;
  // Counts from 1. What it counts depends on the parameter: a channel for 0x00020089, a serial
  // interface for 0x000300C0, a GPIO pin for 0x000800F1.
  unsigned instance;
  // A double for integer parameters too, so that it can stand in for the default of the catalogue
  // row without a conversion.
  double value;
};
// Only the deviations are listed; an instance without a row keeps the catalogue's default. GPIO
// pins 5 to 8 are therefore assigned to channel 2 here, while pins 1 to 4 need no row because the
// catalogue already gives channel 1. The first match wins, so a second row for the same id and
// instance would be ignored.
const InstanceDefault kInstanceDefaults[] = {
  {0x00020089, 2, 2},   // fan source: CH2 Sink
  {0x0002009E, 2, 2},   // object source: CH2 Object
  {0x000200B1, 2, 3},   // pump source: CH2 Object
  {0x000300C0, 3, 9600},  // third interface runs slower
  {0x000800F1, 5, 2}, {0x000800F1, 6, 2}, {0x000800F1, 7, 2}, {0x000800F1, 8, 2},
};

// Hand-picked numbers, added to the computed ones. In the 51000 and 52000 blocks the number
// follows the id: 0x0102032A lies 10 above 0x01020320, hence 51010, and 0x0102030C lies 12 above
// 0x01020300, hence 52012. Equal names do not mean equal parameters: 1010 is the live target
// temperature, 3000 the configured one. Each id used here also has a row in kCatalogue, and a new
// row needs one too, as the build does not check it.
const ZrComDef kZrCom[] = {
  {100, 0x02010002, "Device Type"},
  {101, 0x02010000, "Hardware Version"},
  {102, 0x02010001, "Serial Number"},
  {103, 0x01010023, "Firmware Version"},
  {104, 0x01010024, "Firmware Build Number"},
  {1000, 0x01020058, "Object Temperature"},
  {1001, 0x0102005A, "Sink Temperature"},
  {1010, 0x010200A2, "Target Object Temperature"},
  {1020, 0x01020017, "Actual Output Current"},
  {1021, 0x01020019, "Actual Output Voltage"},
  {1200, 0x0101001B, "Device Temperature"},
  {1201, 0x0101001C, "Driver Input Voltage"},
  {2000, 0x00020002, "Output Enable"},
  {3000, 0x00020014, "Target Object Temperature"},
  {6051, 0x010200DA, "ADS Self Check Trigger"},
  {51000, 0x01020320, "Auto Tuning Start"},
  {51001, 0x01020321, "Auto Tuning Cancel"},
  {51002, 0x01020322, "Auto Tuning Thermal Model Speed"},
  {51010, 0x0102032A, "Auto Tuning Raw Value 2a"},
  {51011, 0x0102032B, "Auto Tuning Raw Value 2d"},
  {51012, 0x0102032C, "Auto Tuning Raw Value Ku"},
  {51013, 0x0102032D, "Auto Tuning Raw Value Tu"},
  {51014, 0x0102032E, "Auto Tuning Fast PID Kp"},
  {51015, 0x0102032F, "Auto Tuning Fast PID Ti"},
  {51016, 0x01020330, "Auto Tuning Fast PID Td"},
  {51017, 0x01020331, "Auto Tuning Coarse Temp Ramp"},
  {51018, 0x01020332, "Auto Tuning Proximity Width"},
  {51020, 0x01020334, "Auto Tuning Status"},
  {51021, 0x01020335, "Auto Tuning Progress"},
  {51022, 0x01020336, "Auto Tuning Slow PI Kp"},
  {51023, 0x01020337, "Auto Tuning Slow PI Ti"},
  {51024, 0x01020338, "Auto Tuning D Part Damping PT1"},
  {52000, 0x01020300, "Lookup Table Start"},
  {52001, 0x01020301, "Lookup Table Cancel"},
  {52002, 0x01020302, "Lookup Table Status"},
  {52003, 0x01020303, "Lookup Table Executed Record"},
  {52010, 0x0102030A, "Lookup Table ID to Execute"},
  {52012, 0x0102030C, "Lookup Table Number of Executions"},
};
// clang-format on

std::vector<ParDef> sortedCatalogue() {
  // The array is const and grouped for reading, so a copy is sorted and new rows may be put
  // wherever they fit by topic.
  std::vector<ParDef> v(std::begin(kCatalogue), std::end(kCatalogue));
  // Ids have to be unique: std::sort does not keep the order of equal elements, so with a
  // duplicate id it would be open which row a lookup returns.
  std::sort(v.begin(), v.end(), [](const ParDef& a, const ParDef& b) { return a.id < b.id; });
  return v;
}

}  // namespace

// The span refers to a vector that lives in this function, so callers may keep it, and pointers to
// its elements, without owning anything.
std::span<const ParDef> serviceCatalogue() {
  // Built by the first call and reused by later ones. Initialization of a local static is
  // thread-safe, and it also works when another static's initializer calls this function, as the
  // ZrCom table's does.
  static const std::vector<ParDef> sorted = sortedCatalogue();
  return sorted;
}

// Returns null for an unknown id, so callers have to test the result. The pointer leads into the
// static vector rather than into the local span, and therefore outlives this call.
const ParDef* findServiceParameter(std::uint32_t id) {
  auto all = serviceCatalogue();
  // Bisection is valid only because the vector is sorted by this same key; a change of the sort
  // order in sortedCatalogue() has to be made here as well.
  auto it = std::lower_bound(all.begin(), all.end(), id, [](const ParDef& d, std::uint32_t v) { return d.id < v; });
  // lower_bound finds the first id that is not smaller, which need not be the one asked for:
  // 0x00010011 lands on 0x00010012 and has to be rejected. The end test comes first because an id
  // above the last row yields an iterator that must not be dereferenced.
  return (it != all.end() && it->id == id) ? &*it : nullptr;
}

// Works for any instance number without a range check; one that has no override gets the general
// default. For the base baud rate 0x000300C0, instance 3 gives 9600, while instances 1 and 2 give
// 57600.
double instanceDefault(const ParDef& def, unsigned instance) {
  for (const auto& d : kInstanceDefaults) {
    // Both have to match, as several rows share the id 0x000800F1 and differ only in the instance.
    if (d.id == def.id && d.instance == instance) return d.value;
  }
  return def.def;
}

// Puts each top byte of the id into its own band of ten thousand: 0x00010010 becomes 10016,
// 0x01020058 becomes 20088 and 0x02010002 becomes 30002. The numbers below 10000 stay free for
// hand-picked entries.
std::uint16_t zrComNumberOf(std::uint32_t serviceId) {
  // Bits 16 to 23 are dropped, so two ids that differ only there get the same number; the low
  // halves have to be unique within one top byte, across device-wide and per-channel rows alike.
  // They also have to stay below 10000, or the number runs into the next band. The cast keeps 16
  // bits, so a result above 65535 would wrap.
  return static_cast<std::uint16_t>(10000 * ((serviceId >> 24) + 1) + (serviceId & 0xFFFF));
}

// One parameter can appear twice, under its hand-picked and its computed number: Auto Tuning Start
// is both 51000 and 20800, and both entries carry the service id 0x01020320.
std::span<const ZrComDef> zrComCatalogue() {
  // The lambda is called at once, which lets the vector be filled and sorted step by step and
  // still be const afterwards.
  static const std::vector<ZrComDef> all = [] {
    std::vector<ZrComDef> v(std::begin(kZrCom), std::end(kZrCom));
    // Computed entries take the catalogue's name, which can differ from the hand-picked one:
    // 0x010200A2 is "Target Object Temperature" under 1010, but has "(live)" added under 20162.
    for (const auto& def : serviceCatalogue()) v.push_back({zrComNumberOf(def.id), def.id, def.name});
    // Sorting has to wait until both sources are in the vector, since the hand-picked numbers lie
    // on both sides of the computed ones: 100 to 6051 below, 51000 and up above.
    std::sort(v.begin(), v.end(), [](const ZrComDef& a, const ZrComDef& b) { return a.zrId < b.zrId; });
    return v;
  }();
  return all;
}

// Accepts hand-picked and computed numbers alike and returns null for an unknown one. The entry
// gives the service id, with which findServiceParameter() finds the parameter's full row.
const ZrComDef* findZrComParameter(std::uint16_t zrId) {
  auto all = zrComCatalogue();
  // Has to compare by the number the table was sorted by; the service ids are not in ascending
  // order here.
  auto it = std::lower_bound(all.begin(), all.end(), zrId, [](const ZrComDef& d, std::uint16_t v) { return d.zrId < v; });
  // A gap in the numbers ends on the next entry, so equality is tested: 105 lands on 1000 and
  // gives null. 60000 lies above the last entry, 52012, and is caught by the end test.
  return (it != all.end() && it->zrId == zrId) ? &*it : nullptr;
}

}  // namespace vkc::sim
