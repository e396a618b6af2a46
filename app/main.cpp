// vkc-service: the service tool's program entry.

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStyleFactory>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/access_code.h"
#include "app/display_check.h"
#include "app/port_listing.h"
#include "app/startup_options.h"
#include "app/stop_signals.h"
#include "app/tool_window.h"

namespace {

// Reads a new access code from standard input and stores its salted hash.
int changeAccessCode(QSettings& settings) {
  std::fputs("New access code: ", stderr);
  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) {
    std::fputs("Standard input cannot be read; the stored access code is kept.\n", stderr);
    return 1;
  }
  const vkc::NewAccessCode entry = vkc::readNewAccessCode(input);
  if (!entry.error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(entry.error));
    return 1;
  }
  vkc::AccessCode(settings).change(entry.code);
  if (settings.status() != QSettings::NoError) {
    std::fprintf(stderr, "The access code could not be stored in %s.\n", qPrintable(settings.fileName()));
    return 1;
  }
  std::fputs("Access code changed.\n", stderr);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // These answer on the terminal and must work where there is no display, so they come before
  // any window object (which would abort there).
  QStringList rawArguments;
  for (int i = 0; i < argc; ++i) rawArguments << QString::fromLocal8Bit(argv[i]);
  if (rawArguments.contains(QStringLiteral("--set-access-code"))) {
    QCoreApplication application(argc, argv);
    vkc::nameTheApplication();
    QSettings settings;
    return changeAccessCode(settings);
  }
  switch (vkc::infoRequest(rawArguments)) {
    case vkc::InfoRequest::Help:
      std::fputs(qPrintable(vkc::helpText(rawArguments.value(0))), stdout);
      return 0;
    case vkc::InfoRequest::Version:
      std::fputs(qPrintable(vkc::versionText()), stdout);  // the text ends its line
      return 0;
    case vkc::InfoRequest::None:
      break;
  }

  if (rawArguments.indexOf(QStringLiteral("--list-ports"), 1) >= 1) {
    QCoreApplication application(argc, argv);
    return vkc::listPortsCommand(rawArguments);
  }
  if (const QString problem = vkc::adapterSwitchProblem(rawArguments); !problem.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(problem));
    return 2;
  }
  const bool headless = vkc::headlessRequested(rawArguments);
  if (headless) {
    vkc::chooseOffscreenPlatform();
  } else if (const QString problem = vkc::missingDisplayProblem(); !problem.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(problem));
    return vkc::kNoDisplayExitCode;
  }

  // A file grown past the process's size limit is a failed write that the writer reports (a
  // log keeps its rows and says so), not a reason to end the program. A closed standard error
  // (a journal that went away) loses its lines, not the tool.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<QApplication> application;
  {
    const vkc::DisplayFailureGuard guard;
    application = std::make_unique<QApplication>(argc, argv);
  }
  vkc::nameTheApplication();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QSettings settings;
  const QStringList arguments = QApplication::arguments();

  std::unique_ptr<vkc::ToolWindow> tool;
  try {
    tool = std::make_unique<vkc::ToolWindow>(settings, headless ? vkc::ToolWindow::Display::None
                                                                : vkc::ToolWindow::Display::Window);
  } catch (const vkc::MissingControls& defect) {
    std::fprintf(stderr, "%s\n", defect.what());
    return 3;
  }
  const vkc::StopSignals stopSignals([&tool](int signalNumber) {
    tool->stop(QStringLiteral("SIG%1 received: stopping as when the window closes")
                   .arg(QString::fromLocal8Bit(sigabbrev_np(signalNumber))));
  });
  tool->start(arguments);
  return QApplication::exec();
}
