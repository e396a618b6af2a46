#pragma once
// Where the window can be shown. A tool started without a display would otherwise end in the
// window toolkit's abort (and a service unit restart it for ever); /Headless runs it without a
// window on the offscreen platform instead, chosen before the application object exists.

#include <QString>
#include <QStringList>

#include <functional>

namespace vkc {

// "/Headless" anywhere after the program.
bool headlessRequested(const QStringList& arguments);

// Makes the application object that follows use the offscreen platform, whatever the
// environment names.
void chooseOffscreenPlatform();

// Reads an environment variable; empty when unset.
using Environment = std::function<QString(const char* name)>;
QString processEnvironment(const char* name);

// The text that refuses a start with a window where no display is named (no DISPLAY, no
// WAYLAND_DISPLAY and no platform chosen in QT_QPA_PLATFORM); empty when one may be there.
QString missingDisplayProblem(const Environment& environment = processEnvironment);

// While the application object is made: a fatal message of the window toolkit (a display that is
// named but does not answer, no platform plugin) ends the program with `kNoDisplayExitCode` and
// a text that names /Headless, instead of an abort.
class DisplayFailureGuard {
 public:
  DisplayFailureGuard();
  ~DisplayFailureGuard();
  DisplayFailureGuard(const DisplayFailureGuard&) = delete;
  DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};

inline constexpr int kNoDisplayExitCode = 2;

}  // namespace vkc
