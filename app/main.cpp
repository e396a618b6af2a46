// vkc-service: the service tool's program entry.

#include <QApplication>
#include <QSettings>
#include <QStyleFactory>
#include <QTextStream>

#include <cstdio>

#include "app/access_code.h"
#include "app/form1.h"
#include "app/startup_options.h"
#include "link/sleeper.h"
#include "params/binding_table.h"
#include "ui/main_window.h"
#include "ui/qt_dialogs.h"

namespace {

// Reads a new access code from standard input and stores its salted hash.
int changeAccessCode(QSettings& settings) {
  QTextStream in(stdin);
  std::fputs("New access code: ", stderr);
  const QString code = in.readLine().trimmed();
  if (code.isEmpty()) {
    std::fputs("No access code given; the stored one is kept.\n", stderr);
    return 1;
  }
  vkc::AccessCode(settings).change(code);
  std::fputs("Access code changed.\n", stderr);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("VKC"));
  QApplication::setApplicationName(QStringLiteral("VKC Service Software"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QSettings settings;

  const QStringList arguments = QApplication::arguments();
  if (arguments.contains(QStringLiteral("--set-access-code"))) return changeAccessCode(settings);
  switch (vkc::infoRequest(arguments)) {
    case vkc::InfoRequest::Help:
      std::fputs(qPrintable(vkc::helpText(arguments.value(0))), stdout);
      return 0;
    case vkc::InfoRequest::Version:
      std::fputs(qPrintable(vkc::versionText() + QLatin1Char('\n')), stdout);
      return 0;
    case vkc::InfoRequest::None:
      break;
  }

  vkc::QtDialogs dialogs;
  vkc::ThreadSleeper sleeper;
  vkc::Form1 form(dialogs, sleeper, settings);
  vkc::MainWindow window(form.controls(), [](const QString& label) {
    const vkc::BindingRow* row = vkc::BindingTable::builtIn().findByLabel(label);
    return row ? row->caption : QString();
  });
  dialogs.setParent(&window);
  QObject::connect(&window, &vkc::MainWindow::closing, &form, &vkc::Form1::Form1_FormClosing);

  form.Form1_Load(arguments);
  window.showCentred();
  return QApplication::exec();
}
