// A tool without a window: its box texts, status-line texts and debug output reach standard
// error with time stamps (and so do an unattended tool's on a terminal), nobody is asked to
// answer a box, the adapter named on the command line is the only one scanned, and a stop
// signal closes the tool from the event loop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>

#include "app/console_echo.h"
#include "app/form1.h"
#include "app/stop_signals.h"
#include "controls/scripted_dialogs.h"
#include "tests/support/scripted_link.h"

namespace vkc {
namespace {

struct HeadlessForm : ::testing::Test {
  // Gives the form an echo that writes here, as standard error would be, at a fixed time.
  void useEcho(bool toTerminal) {
    form.echo() = ConsoleEcho([this](const QByteArray& bytes) { written += QString::fromUtf8(bytes); }, toTerminal,
                              [] { return QDateTime(QDate(2027, 1, 4), QTime(15, 43, 4, 125)); });
  }

  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  ScriptedDialogs dialogs;
  testing::CountingSleeper sleeper;
  Form1 form{dialogs, sleeper, settings};
  ControlModel& controls = form.controls();
  QString written;
};

TEST_F(HeadlessForm, TextsReachStandardErrorWithTimesWhereNobodyWatchesTheWindow) {
  const MessageBoxRequest box{QStringLiteral("Write the imported configuration anyway?"),
                              QStringLiteral("Configuration Backup"), MessageButtons::YesNo, MessageIcon::Warning, {},
                              MessageResult::No};
  const struct {
    const char* title;
    const char* switchText;  // nullptr: none
    bool toTerminal;
    bool echoed;
    bool boxShown;  // the window's own box was asked
  } cases[] = {
      {"headless, standard error to a journal", "/Headless", false, true, false},
      {"unattended from a terminal", "/Unattended", true, true, false},
      {"unattended with standard error in a file", "/Unattended", false, false, false},
      {"a person at the window, on a terminal", nullptr, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    useEcho(c.toTerminal);
    written.clear();
    dialogs.clear();
    QStringList arguments{QStringLiteral("vkc-service"), QStringLiteral("/IP"), QStringLiteral("127.0.0.1")};
    if (c.switchText) arguments << QLatin1String(c.switchText);
    form.Form1_Load(arguments);
    const MessageResult answer = form.dialogs().showMessage(box);
    form.debug().DebugMsg(QStringLiteral("USB: a note\nof two lines"));  // the debug box is not enabled
    EXPECT_EQ(dialogs.messages().size(), c.boxShown ? 1u : 0u);
    if (!c.boxShown) EXPECT_EQ(answer, MessageResult::No);
    if (!c.echoed) {
      EXPECT_TRUE(written.isEmpty()) << written.toStdString();
      continue;
    }
    // Box and status texts carry the time they were logged, debug lines the echo's clock.
    const QString stamp = QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    const QString fixed = QStringLiteral("^2027-01-04 15:43:04\\.125 ");
    for (const QString& line : {stamp + QStringLiteral("status: Connecting Ehernet: \\.\\.\\.$"),
                                stamp + QStringLiteral("box: Configuration Backup: Write the imported configuration anyway\\?$"),
                                fixed + QStringLiteral("debug: USB: a note$"), fixed + QStringLiteral("debug: of two lines$")})
      EXPECT_TRUE(written.contains(QRegularExpression(line, QRegularExpression::MultilineOption)))
          << line.toStdString() << "\nin:\n" << written.toStdString();
    // The box's text on the status line is the box, not a second message.
    EXPECT_EQ(written.count(QLatin1String("Write the imported configuration anyway?")), 2) << written.toStdString();
    EXPECT_EQ(written.count(QLatin1String(" status: Configuration Backup")), 0);
  }
  // Kept for a reader as well, with or without the echo.
  ASSERT_FALSE(form.messages().entries().empty());
  EXPECT_EQ(form.messages().entries().back().kind, MessageKind::Box);
}

TEST_F(HeadlessForm, TheScanLooksOnlyAtTheNamedAdapter) {
  useEcho(false);
  const QString missing = dir.filePath(QStringLiteral("usb-unit-7-if00-port0"));
  form.Form1_Load({QStringLiteral("vkc-service"), QStringLiteral("/Headless"), QStringLiteral("/Port"), missing});
  form.CommunicationManagement();
  EXPECT_TRUE(written.contains(QStringLiteral("debug: USB: %1 does not exist").arg(missing))) << written.toStdString();
  EXPECT_EQ(controls[QStringLiteral("label_status")].text(), QStringLiteral("No compatible USB device connected"));
}

// The handler only writes into the pipe; the stop runs from the event loop, once, and the
// handlers that were there before come back.
TEST(StopSignals, ASignalStopsOnceFromTheEventLoop) {
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  std::vector<int> stops;
  {
    const StopSignals stopSignals([&stops](int signalNumber) { stops.push_back(signalNumber); });
    ASSERT_EQ(std::raise(SIGINT), 0);
    // The pipe holds the byte now; the notifier sees it on the loop's next pass.
    for (int pass = 0; pass < 100 && stops.empty(); ++pass) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A second signal while the stop is under way neither kills the tool nor stops it twice.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents();
  }
  EXPECT_EQ(stops, std::vector<int>{SIGINT});
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace vkc
