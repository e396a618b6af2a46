#include "app/startup_options.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <QCoreApplication>
#include <QHostAddress>

#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "link/ethernet_link.h"
#include "link/serial_port_ftdi.h"

namespace vkc {

namespace {

enum class Switch { IP, DevAddr, LoSpeed, HiSpeed, Speed, SeSoTCPInterface, SeSoTCPListenAddress, NoUSBDelay, DummyBranchID,
                    Trace, Unattended, Headless, Port, AdapterSerial };

// One row of the switch table: the exact, case-sensitive text and how scanCommandLine treats a
// match.
struct SwitchSpec {
  const char* text;
  Switch which;
  // When true, the scan moves on to the next element and passes it to apply; when false, apply
  // gets an empty string.
  bool takesArgument;
};

// In the order they are compared within one visit.
constexpr std::array kSwitches{
    SwitchSpec{"/IP", Switch::IP, true},
    SwitchSpec{"/DevAddr", Switch::DevAddr, true},
    SwitchSpec{"/LoSpeed", Switch::LoSpeed, true},
    SwitchSpec{"/HiSpeed", Switch::HiSpeed, true},
    SwitchSpec{"/Speed", Switch::Speed, true},
    SwitchSpec{"/SeSoTCP_Interface", Switch::SeSoTCPInterface, true},
    SwitchSpec{"/SeSoTCP_ListenAddress", Switch::SeSoTCPListenAddress, true},
    SwitchSpec{"/NoUSBDelay", Switch::NoUSBDelay, false},
    SwitchSpec{"/DummyBranchID", Switch::DummyBranchID, false},
    SwitchSpec{"/Trace", Switch::Trace, false},
    SwitchSpec{"/Unattended", Switch::Unattended, false},
    SwitchSpec{"/Headless", Switch::Headless, false},
    SwitchSpec{"/Port", Switch::Port, true},
    SwitchSpec{"/AdapterSerial", Switch::AdapterSerial, true},
};

// Upper limit for both the /SeSoTCP_Interface argument and the port from the environment. The
// lower limits differ: 0 is accepted on the command line but not from the environment.
constexpr int kMaxPort = 65535;

// Applies one switch; false ends the visit (a bad argument).
bool apply(Switch which, const QString& argument, ControlModel& controls, CommandLineScan& scan) {
  switch (which) {
    case Switch::IP:
      controls[QStringLiteral("textBox_Ethernet_IP")].setText(argument);
      controls[QStringLiteral("comboBox_ServiceSoftware_Connection")].setSelectedIndex(
          static_cast<int>(controls[QStringLiteral("comboBox_ServiceSoftware_Connection")].items().indexOf(QStringLiteral("Ethernet"))));
      return true;
    case Switch::DevAddr: controls[QStringLiteral("textBox_DeviceAddressForServiceCom")].setText(argument); return true;
    case Switch::LoSpeed: controls[QStringLiteral("textBox_InitialComSpeed")].setText(argument); return true;
    case Switch::HiSpeed: controls[QStringLiteral("textBox_HiComSpeed")].setText(argument); return true;
    case Switch::Speed:
      controls[QStringLiteral("textBox_InitialComSpeed")].setText(argument);
      controls[QStringLiteral("textBox_HiComSpeed")].setText(argument);
      return true;
    case Switch::SeSoTCPInterface: {
      bool ok = false;
      const int port = argument.toInt(&ok);
      if (!ok || port < 0 || port > kMaxPort) {
        scan.warnings << QStringLiteral("/SeSoTCP_Interface ignored: \"%1\" is not a port number from 0 to 65535; "
                                        "the remote interface stays off")
                             .arg(argument);
        return false;
      }
      scan.options.SeSoTCP_Enabled = true;
      scan.options.SeSoTCP_Port = port;
      return true;
    }
    case Switch::SeSoTCPListenAddress:
      if (QHostAddress(argument).isNull()) {
        scan.warnings << QStringLiteral("/SeSoTCP_ListenAddress ignored: \"%1\" is not an IP address; "
                                        "the remote interface listens on 127.0.0.1")
                             .arg(argument);
        return false;
      }
      scan.options.SeSoTCP_ListenAddress = argument;
      return true;
    case Switch::NoUSBDelay: scan.options.SeSoTCP_NoUSBDelay = true; return true;
    case Switch::DummyBranchID: scan.options.QueryDummyBranchId = true; return true;
    case Switch::Trace: controls[QStringLiteral("checkBox_ProtocolTrace")].setChecked(true); return true;
    case Switch::Unattended: scan.options.Unattended = true; return true;
    case Switch::Headless: scan.options.Headless = true; return true;
    case Switch::Port: scan.options.AdapterPath = argument; return true;
    case Switch::AdapterSerial: scan.options.AdapterSerial = argument; return true;
  }
  return true;
}

}  // namespace

// Later switches overwrite earlier ones. For "/IP /Speed 9600", the /IP row takes "/Speed" as its
// argument, then the /Speed row further down the table matches that same element and takes "9600".
// In the reverse order, "/Speed /IP host", the /IP row has already been passed, so "/IP" serves as
// the speed text and nothing more.
CommandLineScan scanCommandLine(const QStringList& arguments, ControlModel& controls) {
  CommandLineScan scan;
  for (qsizetype position = 0; position < arguments.size(); ++position) {
    for (const SwitchSpec& spec : kSwitches) {
      // Reads the element at the current position afresh for each row, which is why an argument
      // consumed by one row is compared with the rows after it.
      if (arguments[position] != QLatin1String(spec.text)) continue;
      QString argument;
      if (spec.takesArgument) {
        // Guards the access to the next element. A switch at the very end is dropped, and of these
        // the port switch is the one that leaves a warning.
        if (position + 1 >= arguments.size()) {
          if (spec.which == Switch::SeSoTCPInterface)
            scan.warnings << QStringLiteral("/SeSoTCP_Interface ignored: the port number is missing; the remote interface stays off");
          break;
        }
        // Advances the outer loop's position too, so the next visit starts after the argument.
        argument = arguments[++position];
      }
      // A refused argument is already consumed, and the break keeps it from being tried as a
      // switch: in "/SeSoTCP_Interface /Trace" the trace stays unticked.
      if (!apply(spec.which, argument, controls, scan)) break;
    }
  }
  return scan;
}

QString adapterSwitchProblem(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const bool port = arguments[i] == QLatin1String("/Port");
    if (!port && arguments[i] != QLatin1String("/AdapterSerial")) continue;
    if (i + 1 < arguments.size() && !arguments[i + 1].isEmpty()) {
      ++i;  // the argument is no switch of its own
      continue;
    }
    return QStringLiteral("%1 needs %2 as its next argument; without it the tool would take any adapter, "
                          "perhaps another unit's, so it does not start.")
        .arg(arguments[i], port ? QStringLiteral("a serial device path") : QStringLiteral("an adapter serial number"));
  }
  return {};
}

void reportStartupWarnings(const QStringList& warnings, DebugOutput& debug) {
  for (const QString& warning : warnings) {
    // The warning quotes what the user typed, so it is passed as data to "%s"; used as the format
    // itself, a percent sign in it would be read as a directive.
    std::fprintf(stderr, "%s\n", qPrintable(warning));
    debug.DebugMsg(warning);
  }
}

std::uint32_t SystemTimerResolution::timeGetDevCaps(TIMECAPS* caps, std::uint32_t size) {
  // The size tells how much room the caller has; a null pointer or a smaller structure is refused
  // before anything is written.
  if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = 1;
  caps->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

// Changes no system state. It refuses a period of 0 and accepts any other, as timeEndPeriod does.
std::uint32_t SystemTimerResolution::timeBeginPeriod(std::uint32_t period) {
  return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

std::uint32_t SystemTimerResolution::timeEndPeriod(std::uint32_t period) {
  return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

std::uint32_t raiseTimerResolution(TimerResolution& timer) {
  TIMECAPS caps;
  // When the range can't be read, no period is begun, and the returned marker makes
  // lowerTimerResolution skip the matching end.
  if (timer.timeGetDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR) return kTimerResNotRaised;
  // The inner max lifts a reported minimum of 0 to 1, and the outer min keeps the result within
  // the maximum. With the system's range of 1 to 1000000 this gives 1.
  const std::uint32_t period = std::min(std::max<std::uint32_t>(caps.wPeriodMin, 1), caps.wPeriodMax);
  timer.timeBeginPeriod(period);
  return period;
}

void lowerTimerResolution(TimerResolution& timer, std::uint32_t gucTimerRes) {
  // Ends the same period that was begun, so the caller must keep the value from
  // raiseTimerResolution unchanged.
  if (gucTimerRes != kTimerResNotRaised) timer.timeEndPeriod(gucTimerRes);
}

// Starts after the program name and returns at the first match, so "--version --help" gives
// Version. Switch arguments are not told apart: "/IP --help" asks for help.
InfoRequest infoRequest(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--help") || arguments[i] == QLatin1String("-h")) return InfoRequest::Help;
    if (arguments[i] == QLatin1String("--version")) return InfoRequest::Version;
  }
  return InfoRequest::None;
}

QString helpText(const QString& programName) {
  return QStringLiteral(
             "Usage: %1 [switches]\n"
             "Service and configuration tool for two-channel VKC temperature controllers.\n"
             "\n"
             "Switches (case-sensitive; an argument is the next element):\n"
             "  /IP <host>                 connect over Ethernet to this IP address or host name\n"
             "  /DevAddr <address>         controller address, 0 to 255 (default 0)\n"
             "  /LoSpeed <baud>            initial USB speed (default 57600)\n"
             "  /HiSpeed <baud>            USB speed after the speed change (default 1000000)\n"
             "  /Speed <baud>              both USB speeds; no speed change is made\n"
             "  /SeSoTCP_Interface <port>  serve the remote TCP interface on this port (0 to 65535),\n"
             "                             on 127.0.0.1 only\n"
             "  /SeSoTCP_ListenAddress <ip>\n"
             "                             serve the remote interface on this address instead (0.0.0.0:\n"
             "                             all IPv4 interfaces). RISK: the remote interface has no login;\n"
             "                             any program that reaches the port can read and write any file\n"
             "                             this user may write, change the controller's settings and\n"
             "                             flash its firmware and read-out protection. Keep the listen\n"
             "                             address at 127.0.0.1, or for LAN use let a firewall admit\n"
             "                             only trusted machines.\n"
             "                             Refused: clients on this machine that belong to another user\n"
             "                             (root's too, unless the tool runs as root); a connection whose\n"
             "                             first line carries no '>' (a web page's HTTP request); a line\n"
             "                             of more than 64 requests; file paths that name no regular file\n"
             "                             (FIFO, device, directory), hold a control character, or name a\n"
             "                             file over 16 MiB. One client at a time: the others wait unread;\n"
             "                             one idle for 30 s gives its place to a waiting one.\n"
             "  /NoUSBDelay                shorten the USB waiting times\n"
             "  /DummyBranchID             ask for the branch identifier during USB identification\n"
             "  /Trace                     write every frame sent and received to protocol-trace.log\n"
             "                             in the per-user data folder (%3)\n"
             "  /Unattended                nobody answers message boxes: their text goes to the status\n"
             "                             line and the debug output and they take their default answer\n"
             "                             (No for a Yes/No question); file dialogs are cancelled. Message\n"
             "                             boxes behave so too while a remote client is connected.\n"
             "                             Started from a terminal, box texts, status-line texts and the\n"
             "                             debug output also go to standard error with a time stamp\n"
             "  /Headless                  run without a window, where there is no display (a service):\n"
             "                             all else works as with one, the remote interface included;\n"
             "                             nobody answers boxes (as with /Unattended), and box texts,\n"
             "                             status-line texts and the debug output go to standard error\n"
             "                             with a time stamp. SIGTERM or SIGINT stops the tool as closing\n"
             "                             the window does (logs closed, exit code 0)\n"
             "  /Port <path>               use only this serial device; a /dev/serial/by-id/... path\n"
             "                             names one adapter for good, whichever ttyUSB it becomes\n"
             "  /AdapterSerial <number>    use only the FTDI adapter with this USB serial number\n"
             "  --list-ports               list the serial adapters with their serial numbers, by-id\n"
             "                             paths and whether a controller answers (at /DevAddr), and exit\n"
             "  --help, -h                 show this text and exit\n"
             "  --version                  show the version and exit\n"
             "\n"
             "Environment:\n"
             "  %2  further serial ports to scan for controllers, separated by ':'\n"
             "  VKC_CONTROLLER_PORT       the controller's TCP port (default 50000), for a simulated one\n"
             "  QT_QPA_PLATFORM            Qt platform plugin (for example offscreen)\n"
             "\n"
             "Exit codes: 0 closed or stopped by a signal; 2 no display to show the window on\n"
             "(start with /Headless), or /Port or /AdapterSerial without its argument; 3 a defect of\n"
             "the window's layout.\n")
      .arg(programName, QString::fromLatin1(kExtraSerialPortsVariable).leftJustified(24),
           QStringLiteral("~/.local/share/VKC/VKC Service Software"));
}

std::uint16_t controllerPortFromEnvironment() {
  const QByteArray text = qgetenv(kControllerPortVariable);
  // An unset variable and an empty one both give the default without a message.
  if (text.isEmpty()) return EthernetLink::kControllerPort;
  bool ok = false;
  const int port = text.toInt(&ok);
  // The range check comes before the narrowing cast, which would otherwise turn 65537 into port 1.
  if (ok && port > 0 && port <= kMaxPort) return static_cast<std::uint16_t>(port);
  std::fprintf(stderr, "%s=\"%s\" ignored: not a port number from 1 to 65535; using %d\n", kControllerPortVariable,
               text.constData(), EthernetLink::kControllerPort);
  return EthernetLink::kControllerPort;
}

// Two fixed decimals make 5.1 read "5.10". The number is a literal of its own, apart from
// kSoftwareVersion in the window title, so a new version has to be entered in both places.
QString versionText() { return QStringLiteral("VKC Service Software %1\n").arg(5.1, 0, 'f', 2); }

// Has to run before a QSettings is created without explicit names, since Qt takes the file's place
// from these two.
void nameTheApplication() {
  QCoreApplication::setOrganizationName(QStringLiteral("VKC"));
  QCoreApplication::setApplicationName(QStringLiteral("VKC Service Software"));
}

}  // namespace vkc
