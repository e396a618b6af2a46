#include <gtest/gtest.h>

#include <vector>

#include <QSettings>
#include <QTemporaryDir>

#include "app/form1.h"
#include "app/startup_options.h"
#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "controls/scripted_dialogs.h"
#include "tests/support/scripted_link.h"
#include "controls/window_layout.h"

namespace vkc {
namespace {

// Rows are filled by position, so a field added in the middle shifts the values of the rows below.
struct ScanCase {
  const char* title;
  QStringList arguments;  // after the program's own path
  QString ip;
  QString connection;
  QString address;
  QString initialSpeed;
  QString highSpeed;
  // Filled by position too: remote interface on, its port, no USB delay, dummy branch query,
  // listen address, unattended. Braces left short or empty keep the defaults for the rest.
  StartupOptions options;
  // The number of warnings; their wording is left to the debug output test.
  int warnings;
};

TEST(CommandLine, SwitchesFillTheirBoxesAndOptions) {
  const std::vector<ScanCase> cases{
      {"no arguments", {}, "", "USB", "", "57600", "1000000", {}, 0},
      {"IP and address", {"/IP", "10.0.0.5", "/DevAddr", "3"}, "10.0.0.5", "Ethernet", "3", "57600", "1000000", {}, 0},
      {"one speed for both", {"/Speed", "57600"}, "", "USB", "", "57600", "57600", {}, 0},
      {"separate speeds", {"/HiSpeed", "115200", "/LoSpeed", "9600"}, "", "USB", "", "9600", "115200", {}, 0},
      {"address as last element", {"/DevAddr"}, "", "USB", "", "57600", "1000000", {}, 0},
      {"flags take no argument", {"/NoUSBDelay", "/DummyBranchID"}, "", "USB", "", "57600", "1000000",
       {false, 0, true, true}, 0},
      {"flag before a switch with argument", {"/DummyBranchID", "/DevAddr", "7"}, "", "USB", "7", "57600", "1000000",
       {false, 0, false, true}, 0},
      {"the argument is compared with the later switches", {"/IP", "/DevAddr", "4"}, "/DevAddr", "Ethernet", "4",
       "57600", "1000000", {}, 0},
      {"an argument is not compared with the earlier switches", {"/DevAddr", "/IP", "1.2.3.4"}, "", "USB", "/IP",
       "57600", "1000000", {}, 0},
      {"a switch as argument of /Speed still acts", {"/Speed", "/NoUSBDelay"}, "", "USB", "", "/NoUSBDelay",
       "/NoUSBDelay", {false, 0, true, false}, 0},
      {"last occurrence wins", {"/DevAddr", "1", "/DevAddr", "2"}, "", "USB", "2", "57600", "1000000", {}, 0},
      {"remote interface", {"/SeSoTCP_Interface", "5025"}, "", "USB", "", "57600", "1000000", {true, 5025, false, false}, 0},
      {"remote interface on port 0", {"/SeSoTCP_Interface", "0"}, "", "USB", "", "57600", "1000000", {true, 0, false, false}, 0},
      {"port not a number", {"/SeSoTCP_Interface", "abc", "/NoUSBDelay"}, "", "USB", "", "57600", "1000000",
       {false, 0, true, false}, 1},
      {"port out of range", {"/SeSoTCP_Interface", "65536"}, "", "USB", "", "57600", "1000000", {}, 1},
      {"port negative", {"/SeSoTCP_Interface", "-1"}, "", "USB", "", "57600", "1000000", {}, 1},
      {"port missing", {"/SeSoTCP_Interface"}, "", "USB", "", "57600", "1000000", {}, 1},
      {"a bad port keeps an earlier good one", {"/SeSoTCP_Interface", "80", "/SeSoTCP_Interface", "x"}, "", "USB", "",
       "57600", "1000000", {true, 80, false, false}, 1},
      {"listen address", {"/SeSoTCP_ListenAddress", "0.0.0.0", "/SeSoTCP_Interface", "7000"}, "", "USB", "", "57600",
       "1000000", {true, 7000, false, false, QStringLiteral("0.0.0.0")}, 0},
      {"listen address not an IP address", {"/SeSoTCP_ListenAddress", "everywhere", "/SeSoTCP_Interface", "7000"}, "",
       "USB", "", "57600", "1000000", {true, 7000, false, false}, 1},
      {"switches are case-sensitive", {"/ip", "1.2.3.4", "/devaddr", "3"}, "", "USB", "", "57600", "1000000", {}, 0},
      {"unattended", {"/Unattended", "/DevAddr", "5"}, "", "USB", "5", "57600", "1000000",
       {false, 0, false, false, QStringLiteral("127.0.0.1"), true}, 0},
      {"unattended is case-sensitive too", {"/unattended"}, "", "USB", "", "57600", "1000000", {}, 0},
      {"headless on one adapter", {"/Headless", "/Port", "/dev/serial/by-id/usb-A", "/AdapterSerial", "FT1"}, "",
       "USB", "", "57600", "1000000",
       {false, 0, false, false, QStringLiteral("127.0.0.1"), false, true, QStringLiteral("/dev/serial/by-id/usb-A"),
        QStringLiteral("FT1")},
       0},
      {"the last adapter path wins", {"/Port", "/dev/ttyUSB0", "/Port", "/dev/ttyUSB1"}, "", "USB", "", "57600",
       "1000000", {false, 0, false, false, QStringLiteral("127.0.0.1"), false, false, QStringLiteral("/dev/ttyUSB1")},
       0},
  };
  for (const ScanCase& c : cases) {
    ControlModel controls;
    createWindowControls(controls);
    const CommandLineScan scan = scanCommandLine(QStringList{"/opt/vkc/vkc-service"} + c.arguments, controls);
    SCOPED_TRACE(c.title);
    EXPECT_EQ(controls["textBox_Ethernet_IP"].text(), c.ip);
    EXPECT_EQ(controls["comboBox_ServiceSoftware_Connection"].selectedItem(), c.connection);
    EXPECT_EQ(controls["textBox_DeviceAddressForServiceCom"].text(), c.address);
    EXPECT_EQ(controls["textBox_InitialComSpeed"].text(), c.initialSpeed);
    EXPECT_EQ(controls["textBox_HiComSpeed"].text(), c.highSpeed);
    EXPECT_EQ(scan.options.SeSoTCP_Enabled, c.options.SeSoTCP_Enabled);
    EXPECT_EQ(scan.options.SeSoTCP_Port, c.options.SeSoTCP_Port);
    EXPECT_EQ(scan.options.SeSoTCP_NoUSBDelay, c.options.SeSoTCP_NoUSBDelay);
    EXPECT_EQ(scan.options.QueryDummyBranchId, c.options.QueryDummyBranchId);
    EXPECT_EQ(scan.options.SeSoTCP_ListenAddress, c.options.SeSoTCP_ListenAddress);
    EXPECT_EQ(scan.options.Unattended, c.options.Unattended);
    EXPECT_EQ(scan.options.Headless, c.options.Headless);
    EXPECT_EQ(scan.options.AdapterPath, c.options.AdapterPath);
    EXPECT_EQ(scan.options.AdapterSerial, c.options.AdapterSerial);
    EXPECT_EQ(scan.warnings.size(), c.warnings) << scan.warnings.join('\n').toStdString();
  }
}

// An adapter limit that fell away would let the tool take another unit's controller: a missing
// or empty argument refuses the start instead of being ignored like the other switches'.
TEST(CommandLine, AnAdapterSwitchWithoutItsArgumentRefusesTheStart) {
  const struct {
    QStringList arguments;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {{"vkc-service"}, nullptr},
      {{"vkc-service", "/Port", "/dev/ttyUSB0", "/AdapterSerial", "FT1"}, nullptr},
      {{"vkc-service", "/Port"}, "/Port needs a serial device path"},
      {{"vkc-service", "/Port", "", "/Headless"}, "/Port needs a serial device path"},
      {{"vkc-service", "/Headless", "/AdapterSerial"}, "/AdapterSerial needs an adapter serial number"},
      // The argument is taken as it is, even when it looks like a switch.
      {{"vkc-service", "/AdapterSerial", "/Port"}, nullptr},
      // Element 0 is the program, never a switch.
      {{"/Port"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const QString problem = adapterSwitchProblem(c.arguments);
    if (!c.refusal) {
      EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
      continue;
    }
    EXPECT_TRUE(problem.startsWith(QLatin1String(c.refusal))) << problem.toStdString();
  }
}

// The word "port" is not a number, so the scan returns a warning that names both the switch and
// the refused text. Only a part of the box's text is compared, which leaves what surrounds it free
// to change.
TEST(CommandLine, IgnoredSwitchesAreReportedInTheDebugOutput) {
  ControlModel controls;
  createWindowControls(controls);
  DebugOutput debug(controls);
  const CommandLineScan scan = scanCommandLine({"vkc-service", "/SeSoTCP_Interface", "port"}, controls);
  reportStartupWarnings(scan.warnings, debug);
  EXPECT_TRUE(controls["textBox_debug"].text().contains("/SeSoTCP_Interface ignored: \"port\""))
      << controls["textBox_debug"].text().toStdString();
}

// The whole load step: what the command line set shows in the title and in the arguments
// box that reproduces it.
TEST(CommandLine, LoadShowsTheChosenLinkInTitleAndArgumentsBox) {
  // Folder, settings, dialogs and sleeper are declared before the form and so outlive it. The
  // settings go to a file in the temporary folder, which keeps the user's own out of the test.
  QTemporaryDir dir;
  QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  ScriptedDialogs dialogs;
  testing::CountingSleeper sleeper;
  Form1 form(dialogs, sleeper, settings);
  form.Form1_Load({"/opt/vkc/vkc-service", "/IP", "10.0.0.5", "/DevAddr", "3"});
  const ControlModel& controls = form.controls();
  // Only the end of the title is compared, so the part in front of the link may change without
  // breaking the test.
  EXPECT_TRUE(controls["Form1"].text().endsWith("Ethernet:   10.0.0.5   #3")) << controls["Form1"].text().toStdString();
  // The box shows the program by its file name, without the folder that was passed to the load
  // step.
  EXPECT_EQ(controls["textBox_ApplicationArguments"].text(), "vkc-service /IP 10.0.0.5 /DevAddr 3");
  EXPECT_EQ(controls["tabControl1"].selectedIndex(), 0);
  EXPECT_TRUE(controls["timer_com"].enabled());
}

// Reports a chosen range of periods, or a failed query, and notes the periods begun and ended.
class FakeTimer : public TimerResolution {
 public:
  FakeTimer(bool capsOk, std::uint32_t min, std::uint32_t max) : capsOk_(capsOk), min_(min), max_(max) {}
  std::uint32_t timeGetDevCaps(TIMECAPS* caps, std::uint32_t) override {
    // The caps stay unwritten here, so a caller that ignores the return value would read whatever
    // it had put there itself.
    if (!capsOk_) return TIMERR_NOCANDO;
    caps->wPeriodMin = min_;
    caps->wPeriodMax = max_;
    return TIMERR_NOERROR;
  }
  std::uint32_t timeBeginPeriod(std::uint32_t period) override {
    begun.push_back(period);
    return TIMERR_NOERROR;
  }
  std::uint32_t timeEndPeriod(std::uint32_t period) override {
    ended.push_back(period);
    return TIMERR_NOERROR;
  }
  std::vector<std::uint32_t> begun, ended;

 private:
  bool capsOk_;
  std::uint32_t min_, max_;
};

// Covers raising and lowering as a pair: the value returned by the one is what the other must be
// given.
TEST(TimerResolution, RaisesTheSmallestSupportedPeriodWithinItsBoundsAndLowersItAgain) {
  struct Case {
    bool capsOk;
    std::uint32_t min, max, expected;
  };
  // The wish is for 1, lifted to the minimum and then cut to the maximum: 0 to 10 gives 1, and 4
  // to 10 gives 4. In the contradictory range 5 to 2 the maximum has the last word and the result
  // is 2.
  const Case cases[] = {
      {true, 1, 1000000, 1}, {true, 0, 10, 1}, {true, 4, 10, 4}, {true, 5, 2, 2}, {false, 1, 10, kTimerResNotRaised},
  };
  for (const Case& c : cases) {
    FakeTimer timer(c.capsOk, c.min, c.max);
    const std::uint32_t gucTimerRes = raiseTimerResolution(timer);
    EXPECT_EQ(gucTimerRes, c.expected);
    lowerTimerResolution(timer, gucTimerRes);
    // After a failed query nothing was begun, so nothing may be ended either.
    if (c.expected == kTimerResNotRaised) {
      EXPECT_TRUE(timer.begun.empty());
      EXPECT_TRUE(timer.ended.empty());
    } else {
      // Exactly one begin and one end with the same period, as the Windows multimedia timer
      // interface demands of its callers.
      EXPECT_EQ(timer.begun, std::vector<std::uint32_t>{c.expected});
      EXPECT_EQ(timer.ended, std::vector<std::uint32_t>{c.expected});
    }
  }
  SystemTimerResolution system;
  EXPECT_EQ(raiseTimerResolution(system), 1u);
}

TEST(InfoOptions, HelpAndVersionAreRecognisedAnywhereAfterTheProgram) {
  EXPECT_EQ(infoRequest({"vkc-service"}), InfoRequest::None);
  EXPECT_EQ(infoRequest({"vkc-service", "/IP", "1.2.3.4", "--help"}), InfoRequest::Help);
  EXPECT_EQ(infoRequest({"vkc-service", "-h"}), InfoRequest::Help);
  EXPECT_EQ(infoRequest({"vkc-service", "--version"}), InfoRequest::Version);
  EXPECT_EQ(infoRequest({"--help"}), InfoRequest::None);
  const QString help = helpText("vkc-service");
  for (const char* text : {"/IP", "/DevAddr", "/LoSpeed", "/HiSpeed", "/Speed", "/SeSoTCP_Interface", "/NoUSBDelay",
                           "/DummyBranchID", "/SeSoTCP_ListenAddress", "/Trace", "/Unattended", "VKC_EXTRA_SERIAL_PORTS",
                           "VKC_CONTROLLER_PORT", "/Headless", "/Port <path>", "/AdapterSerial <number>", "--list-ports",
                           "SIGTERM", "Exit codes"})
    EXPECT_TRUE(help.contains(text)) << text;
  EXPECT_EQ(versionText(), "VKC Service Software 5.10\n");
}

}  // namespace
}  // namespace vkc
