/*
 * Turns a controller error number into the text a user reads. The descriptions sit in one constant
 * table whose entries each pair an inclusive number range with a UTF-8 literal, and the lookup
 * walks that table from the top until a range encloses the number. Nothing is built at run time or
 * changed by a call, so calls need no order and share no mutable state. Supporting a further error
 * number means adding an entry whose range overlaps no other; the lookup code stays as it is.
 */
#include "errors/error_catalogue.h"

#include <array>

namespace vkc {
namespace {

// One text for a closed range of error numbers; most ranges hold a single number.
struct ErrorTextRange {
  // Lowest number the entry answers for, itself included. The entries are filled by position, so
  // this value comes first in the braces and the upper bound second. Both have the same type, so
  // swapping them still compiles, but a range such as 10 to 1 would match no number at all, and
  // its errors would silently fall through to the fallback text.
  std::int32_t first;
  // Highest number the entry answers for, also included. An entry for a single error repeats the
  // lower bound here: 60 and 60 cover just 60, while 20 and 21 give two numbers the same text.
  // Ranges must not overlap, because the lookup stops at the first match; if an entry from 1 to 10
  // were followed by one for 5, the later text could never be reached.
  std::int32_t last;
  // Points at a string literal, which lives as long as the program, so nothing has to free it and
  // copying an entry copies just the pointer. The bytes are read as UTF-8, which matters because
  // the text for 164 contains a real ellipsis character. Line breaks are part of the text, and
  // many entries use the first one to set a heading apart from the details. Bracketed parts such
  // as the channel note are plain words, not placeholders that get filled in.
  const char* text;
};

// Sorted by number; gaps are numbers the controller does not use.
constexpr std::array kErrorTexts{
    ErrorTextRange{0, 0, "No Error"},
    ErrorTextRange{1, 10, "Processor Error:\nMCU system malfunction"},
    ErrorTextRange{11, 11, "RLX-5300 Emergency Stop"},
    ErrorTextRange{12, 12, "RLX-5300 HMI Free Timeout"},
    ErrorTextRange{20, 21, "Parameter Error:\nInternal parameter system malfunction"},
    ErrorTextRange{22, 22, "Parameter Error:\nParameter set corrupt (Configuration flash empty or defect)\n\nLoad .ini file saved prior to FW update, or Default.ini"},
    ErrorTextRange{23, 23, "Parameter Error:\nParameter set incompatible with current firmware version\n\nLoad .ini file saved prior to FW update, or Default.ini"},
    ErrorTextRange{24, 24, "Parameter Error:\nFirmware does not recognize valid device"},
    ErrorTextRange{25, 25, "Parameter Error:\nInternal parameter system malfunction (Access to a non-existing instance)"},
    ErrorTextRange{26, 26, "Parameter Error:\nInternal limit system malfunction"},
    ErrorTextRange{27, 27, "Parameter Error:\nParameter write or read wrong datatype function used"},
    ErrorTextRange{28, 28, "Parameter Error:\nParameter write value out of range"},
    ErrorTextRange{29, 29, "Parameter Error:\nParameter save to flash called from interrupt."},
    ErrorTextRange{30, 30, "Power Supply Error:\nInput voltage net < Hard Limit"},
    ErrorTextRange{31, 31, "Power Supply Error:\nInput voltage net > Hard Limit"},
    ErrorTextRange{32, 32, "Power Supply Error:\nInternal Medium Voltage power net < Hard Limit"},
    ErrorTextRange{33, 33, "Power Supply Error:\nInternal Medium Voltage power net > Hard Limit"},
    ErrorTextRange{36, 36, "Power Supply Error:\nInternal 3.3V power net < Hard Limit"},
    ErrorTextRange{37, 37, "Power Supply Error:\nInternal 3.3V power net > Hard Limit"},
    ErrorTextRange{50, 50, "Flash Error:\nOn-board flash failure\nWrite Timeout"},
    ErrorTextRange{51, 51, "Flash Error:\nOn-board flash failure\nErase Timeout"},
    ErrorTextRange{52, 52, "Flash Error:\nOn-board flash failure\nInvalid Address"},
    ErrorTextRange{53, 53, "UART Error:\nSend buffer overflow error"},
    ErrorTextRange{54, 54, "CANOpen Error"},
    ErrorTextRange{60, 60, "Temperature Error:\nDevice running too hot"},
    ErrorTextRange{61, 61, "External Hardware Error:\nCommunication error with I/O hardware during factory test"},
    ErrorTextRange{63, 63, "Powerstage Temperature Measurement"},
    ErrorTextRange{100, 100, "TEC Power Output Error:\nOvercurrent (positive) at OUT+\n[Channel CHx according to instance]\n\nCurrent > 'Current Error Threshold' [user set]"},
    ErrorTextRange{101, 101, "TEC Power Output Error:\nOvercurrent (negative) at OUT+\n[Channel CHx according to instance]\n\n|Current| > 'Current Error Threshold' [user set]"},
    ErrorTextRange{102, 102, "TEC Power Output Error:\nOvercurrent (positive) at OUT-\n[Channel CHx according to instance]\n\nCurrent > 'Current Error Threshold' [user set]"},
    ErrorTextRange{103, 103, "TEC Power Output Error:\nOvercurrent (negative) at OUT-\n[Channel CHx according to instance]\n\n|Current| > 'Current Error Threshold' [user set]"},
    ErrorTextRange{104, 104, "TEC Power Output Error:\nOvervoltage at OUT+\n[Channel CHx according to instance]\n\nVoltage > 'Voltage Error Threshold' [user set]"},
    ErrorTextRange{105, 105, "TEC Power Output Error:\nOvervoltage at OUT-\n[Channel CHx according to instance]\n\nVoltage > 'Voltage Error Threshold' [user set]"},
    ErrorTextRange{106, 106, "TEC Power Output Error:\nResidual current too high. The Current difference between OUT+ and OUT- is too big.\nLAbs(I+ - I-) > Imax *0.1\n\nCheck output cables for insulation defects"},
    ErrorTextRange{107, 107, "TEC Power Output Error:\nOverall current monitoring\nFast switch off (reacts within 10 us)"},
    ErrorTextRange{108, 108, "TEC Power Output Error:\nOutput Stage is in saturation for more than 1ms (by default)\n\nCheck input current is sufficient and Vout not set too close to Vin. Try to reduce the 'Current Limitation' or 'Voltage Limitation' in the Operation tab!"},
    ErrorTextRange{109, 109, "TEC Power Output Error:\nThe output current from channel 1 and channel 2 are too unequal.\nMake sure the CH1 and CH2 is connected together with a Y cable. Check the capture for the Parallel Mode Operation"},
    ErrorTextRange{110, 110, "TEC Power Output Error:\nAllowed total output power reached\n\nReduce Output Power"},
    ErrorTextRange{111, 111, "TEC Power Output Error:\nThe connected load has a too low resistance in compare to the input voltage.\n\nReduce the output current or input voltage.\nExample calculation for I out > (IMAX * 2/3):\nMinR = (VIN * 13%) / (IMAX * 2/3)"},
    ErrorTextRange{120, 120, "Current Measurement Error:\nOffset during initialization of OUT+ current monitor too high\n[Channel CHx according to instance]"},
    ErrorTextRange{121, 121, "Current Measurement Error:\nOffset during initialization of OUT+ current monitor too low\n[Channel CHx according to instance]"},
    ErrorTextRange{122, 122, "Current Measurement Error:\nOffset during initialization of OUT- current monitor too high\n[Channel CHx according to instance]"},
    ErrorTextRange{123, 123, "Current Measurement Error:\nOffset during initialization of OUT- current monitor too low\n[Channel CHx according to instance]"},
    ErrorTextRange{130, 130, "Object Temperature Measurement Circuit Initialization failure:\nWrong detected ready signal"},
    ErrorTextRange{131, 131, "Object Temperature Measurement Circuit failure:\nConfiguration read back failed"},
    ErrorTextRange{132, 132, "Object Temperature Measurement Error:\nExternal ADC supply voltage out of range\n(-5% < AVDD < +5%)"},
    ErrorTextRange{133, 133, "Object Temperature Measurement Error:\n23bit ADC raw value below safety margin\n(< 500000 [6%])"},
    ErrorTextRange{134, 134, "Object Temperature Measurement Error:\n23bit ADC raw value above safety margin\n(> 8350000 [99.5%]).\nOr the measured resistance is > 1MOhm."},
    ErrorTextRange{137, 137, "Object Temperature Measurement Error:\nMeasured object temperature < 'Lower Error Threshold' [user set]"},
    ErrorTextRange{138, 138, "Object Temperature Measurement Error:\nMeasured object temperature > 'Upper Error Threshold' [user set]"},
    ErrorTextRange{139, 139, "Object Temperature Measurement Error:\nChange in measured object temperature too fast (outpacing thermal inertia)\n\n(Value > 'Max Temp Change' [user set])"},
    ErrorTextRange{140, 140, "Sink Temperature Measurement Error:\n12bit ADC raw value below safety margin\n(< 40 [1%])"},
    ErrorTextRange{141, 141, "Sink Temperature Measurement Error:\n12bit ADC raw value above safety margin\n(> 4050 [99%])"},
    ErrorTextRange{142, 142, "Sink Temperature Measurement Error:\nMeasured sink temperature < 'Lower Error Threshold' [user set]"},
    ErrorTextRange{143, 143, "Sink Temperature Measurement Error:\nMeasured sink temperature > 'Upper Error Threshold' [user set]"},
    ErrorTextRange{144, 144, "Sink Temperature Measurement Error:\nChange in measured sink temperature too fast (outpacing thermal inertia)\n\n(Value > 'Max Temp Change' [user set])"},
    ErrorTextRange{150, 150, "Object Temperature Measurement Circuit failure:\nReady signal is out of synchronization"},
    ErrorTextRange{151, 151, "Object Temperature Measurement Circuit failure:\nSeveral times the same ADC value read"},
    ErrorTextRange{152, 152, "Object Temperature Measurement Circuit failure:\nADS Self Check failed\nIRs out of range"},
    ErrorTextRange{153, 153, "Object Temperature Measurement Circuit failure:\nADS Self Check failed\nVRef out of range"},
    ErrorTextRange{160, 160, "InterBoard Connection Error:\n[4410-based Master only]\nNo slave device detected via IBC\n\nNo device, no cable?"},
    ErrorTextRange{161, 161, "InterBoard Connection Error:\n[4410-based Master only]\nDetected slave is not a VKC-4410"},
    ErrorTextRange{162, 162, "InterBoard Connection Error:\n[4410-based Master only]\nMaster and slave have different FW version"},
    ErrorTextRange{163, 163, "InterBoard Connection Error:\n[4410-based Master only]\nMaster and slave have different FW build"},
    ErrorTextRange{164, 164, "InterBoard Connection Error:\n[4410-based Master only]\nMore than 3 Communication errors per parameter set (time out, checksum, address, acknowledge,…)\n\nKeep IBC cable short"},
    ErrorTextRange{165, 165, "InterBoard Connection Error:\n[4410-based Slave only] (and only visible when slave being monitored):\nSlave is in error mode due to error occurred in master device\n\nPlease diagnose master"},
    ErrorTextRange{170, 170, "Auto Tune Progress Error:\nLess than 3% of progress advancement in 5/60 minutes"},
    ErrorTextRange{171, 171, "Auto Tune Error:\nAuto tuning failures at three consecutive attempts due to more than 40% discrepancy in temperature"},
    ErrorTextRange{172, 172, "Auto Tune Error:\nAuto tuning failures at three consecutive attempts due to more than 40% discrepancy in waveform period"},
    ErrorTextRange{173, 173, "Auto Tune Error:\nThe Temperature Controller is in its limitation or is not running.\n\nMake sure the Temperature Controller is Running and the Temperature has equalized before you start the Auto Tuning."},
    ErrorTextRange{175, 175, "Fan Control Error:\nFan Speed Regulation runs in limitation\nActual Fan Speed < 60% of Nominal Fan Speed\nwhile 12s"},
    ErrorTextRange{176, 176, "Fan Control Error:\nFan is blocked\nNo rotation while 10s"},
    ErrorTextRange{180, 180, "Lookup Table Error:\nUnknown Instruction"},
    ErrorTextRange{181, 181, "Lookup Table Error:\nMisuse of an Instruction"},
    ErrorTextRange{182, 182, "Temperature Stability not reached in specified time."},
    ErrorTextRange{183, 183, "Communication Watchdog"},
    ErrorTextRange{184, 184, "Display Format Argument String Syntax Error"},
    ErrorTextRange{185, 185, "Display Format Argument String: Parameter ID not available.\nThe Error parameter shows the parameter ID, which is not available."},
    ErrorTextRange{186, 186, "Display Format Argument String: Parameter Instance not available.\nThe Error Instance shows the parameter Instance which is not available."},
};

}  // namespace

// Looks at the number alone, so the result is the same whichever channel or instance raised the
// error; a caller that wants to show those has to add them itself. Any 32-bit value is accepted,
// including negative ones, which lie below the first range and therefore get the fallback. Zero is
// an ordinary entry and yields "No Error", so it needs no special handling before the call.
QString GetErrorText(std::int32_t errorNumber) {
  // A linear scan is enough for a table of this size, and it does not depend on the sorting: the
  // order helps the reader, while the result depends on the ranges being disjoint. The loop does
  // not stop early when it passes a gap. For 35 it rejects the entry for 33, then the one for 36,
  // and still goes on to the end before giving up.
  for (const ErrorTextRange& range : kErrorTexts) {
    // Both ends are compared inclusively. For 5, the entry from 0 to 0 fails on its upper bound,
    // then the entry from 1 to 10 passes both tests and its processor text is returned. For 10 the
    // same entry still matches, whereas 11 moves on to the next one. The conversion copies the
    // characters into a new string, so the caller may change the result without touching the
    // table.
    if (errorNumber >= range.first && errorNumber <= range.last) return QString::fromUtf8(range.text);
  }
  // Reached for numbers in a gap, such as 13 or 174, for negative ones and for those above 186.
  // The result is three plain dots rather than an empty string, so a caller cannot detect an
  // unknown number with an emptiness test.
  return QStringLiteral("...");
}

}  // namespace vkc
