// vkc-service: the service tool's program entry.

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStyleFactory>

#include <csignal>
#include <cstdio>
#include <memory>

#include "app/access_code.h"
#include "app/startup_options.h"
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

  // A file grown past the process's size limit is a failed write that the writer reports (a
  // log keeps its rows and says so), not a reason to end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // Likewise a write to a pipe or socket whose reader has gone: it fails with EPIPE where it is
  // made, instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication application(argc, argv);
  vkc::nameTheApplication();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QSettings settings;
  const QStringList arguments = QApplication::arguments();

  std::unique_ptr<vkc::ToolWindow> tool;
  try {
    tool = std::make_unique<vkc::ToolWindow>(settings);
  } catch (const vkc::MissingControls& defect) {
    std::fprintf(stderr, "%s\n", defect.what());
    return 3;
  }
  tool->start(arguments);
  return QApplication::exec();
}
