#pragma once
// What the command line sets when the window loads: the link, address and speed texts go
// into their text boxes (the connection manager reads them later), the remote interface and
// USB timing switches into `StartupOptions`. Also the 1 ms system timer resolution that the
// tool raises while it runs, and the informational --help and --version.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "feature/startup_options.h"

namespace vkc {

class ControlModel;
class DebugOutput;

struct CommandLineScan {
  StartupOptions options;
  // Switches that were ignored, each with the reason; the caller shows them to the user.
  QStringList warnings;
};

// Visits the elements (element 0 is the program) and applies the switches "/IP", "/DevAddr",
// "/LoSpeed", "/HiSpeed", "/Speed", "/SeSoTCP_Interface", "/SeSoTCP_ListenAddress",
// "/NoUSBDelay", "/DummyBranchID", "/Trace" (which ticks the protocol trace's check box),
// "/Unattended", "/Headless", "/Port" and "/AdapterSerial".
// A switch's argument is the next element, and the rest of that visit compares the argument
// with the remaining switches. A switch that is the last element is skipped. A
// "/SeSoTCP_Interface" without a port from 0 to 65535 is ignored as a whole (the remote
// interface stays off) and reported in `warnings`, rather than serving on a port nobody chose.
CommandLineScan scanCommandLine(const QStringList& arguments, ControlModel& controls);

// "/Port" or "/AdapterSerial" without its argument (or with an empty one): the text that refuses
// the start, empty when both are fine. An adapter limit that silently fell away would let a copy
// of the tool take another unit's controller.
QString adapterSwitchProblem(const QStringList& arguments);

// Says on standard error and in the debug output which switches were ignored and why.
void reportStartupWarnings(const QStringList& warnings, DebugOutput& debug);

// The system timer resolution, as the tool uses it. On Linux timers are already precise to
// the millisecond, so the layer reports a 1 ms minimum and raising or lowering changes nothing.
struct TIMECAPS {
  std::uint32_t wPeriodMin = 0;
  std::uint32_t wPeriodMax = 0;
};
inline constexpr std::uint32_t TIMERR_NOERROR = 0;
inline constexpr std::uint32_t TIMERR_NOCANDO = 97;

class TimerResolution {
 public:
  virtual ~TimerResolution() = default;
  virtual std::uint32_t timeGetDevCaps(TIMECAPS* caps, std::uint32_t size) = 0;
  virtual std::uint32_t timeBeginPeriod(std::uint32_t period) = 0;
  virtual std::uint32_t timeEndPeriod(std::uint32_t period) = 0;
};

class SystemTimerResolution : public TimerResolution {
 public:
  std::uint32_t timeGetDevCaps(TIMECAPS* caps, std::uint32_t size) override;
  std::uint32_t timeBeginPeriod(std::uint32_t period) override;
  std::uint32_t timeEndPeriod(std::uint32_t period) override;
};

// `gucTimerRes` when the resolution could not be raised.
inline constexpr std::uint32_t kTimerResNotRaised = 7777;

// Raises the resolution to the smallest supported period, kept within 1 ms and the largest
// supported period; returns that period, or kTimerResNotRaised when the range is unknown.
std::uint32_t raiseTimerResolution(TimerResolution& timer);
// Lowers it again at closing, unless it was not raised.
void lowerTimerResolution(TimerResolution& timer, std::uint32_t gucTimerRes);

enum class InfoRequest { None, Help, Version };
// --help / -h and --version anywhere on the command line ask for information instead of
// the window.
InfoRequest infoRequest(const QStringList& arguments);
QString helpText(const QString& programName);
QString versionText();

// The controller's TCP port: real controllers listen on 50000; a simulated one may listen
// elsewhere, named by the environment variable VKC_CONTROLLER_PORT. An unusable value is
// reported on standard error and the default kept.
inline constexpr const char* kControllerPortVariable = "VKC_CONTROLLER_PORT";
std::uint16_t controllerPortFromEnvironment();

// The organisation and application names, which place the settings file
// (~/.config/VKC/VKC Service Software.conf).
void nameTheApplication();

}  // namespace vkc
