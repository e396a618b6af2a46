/*
 * Settles how the program deals with a display before the application object exists, and turns a
 * fatal toolkit message into an exit with a hint while a DisplayFailureGuard lives. A Qt message
 * handler is a plain function without an object, so guard and handler share previousHandler.
 */
#include "app/display_check.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace vkc {
namespace {

const char kHowToRunWithoutWindow[] =
    "Start it with /Headless to run without a window (the remote interface, logs and the controller "
    "link work as with one; see vkc-service --help).";

QtMessageHandler previousHandler = nullptr;

void endOnDisplayFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (previousHandler) previousHandler(type, context, message);
    else std::fprintf(stderr, "%s\n", qPrintable(message));
    return;
  }
  std::fprintf(stderr, "%s\nvkc-service: the window cannot be shown on this display. %s\n", qPrintable(message),
               kHowToRunWithoutWindow);
  std::fflush(stderr);
  // Qt aborts once a handler returns from a fatal message, so the process has to end here. _Exit
  // runs no destructors or exit handlers on the half-built application.
  std::_Exit(kNoDisplayExitCode);
}

}  // namespace

bool headlessRequested(const QStringList& arguments) {
  // The search starts at 1 to pass over the program's own path; indexOf gives -1 when the switch
  // is absent.
  return arguments.indexOf(QStringLiteral("/Headless"), 1) >= 1;
}

void chooseOffscreenPlatform() { qputenv("QT_QPA_PLATFORM", "offscreen"); }

QString processEnvironment(const char* name) { return qEnvironmentVariable(name); }

QString missingDisplayProblem(const Environment& environment) {
  if (!environment("QT_QPA_PLATFORM").isEmpty()) return {};
  if (!environment("DISPLAY").isEmpty() || !environment("WAYLAND_DISPLAY").isEmpty()) return {};
  return QStringLiteral("vkc-service: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set). %1")
      .arg(QLatin1String(kHowToRunWithoutWindow));
}

// Guards must not overlap: a second one would store endOnDisplayFailure as its own predecessor,
// and an ordinary message would then call itself without end.
DisplayFailureGuard::DisplayFailureGuard() { previousHandler = qInstallMessageHandler(endOnDisplayFailure); }

DisplayFailureGuard::~DisplayFailureGuard() {
  qInstallMessageHandler(previousHandler);
  previousHandler = nullptr;
}

}  // namespace vkc
