// The whole tool as vkc-service starts it, with one page of the window shown from the start, so
// that connected_tool.py --page measures the connected tool with that page in use.
//   vkc_tool_on_page PAGE [the tool's switches...]     PAGE: a page's name, e.g. tabPage_Chart

#include <QApplication>
#include <QSettings>
#include <QStyleFactory>

#include <cstdio>
#include <optional>

#include "app/startup_options.h"
#include "app/tool_window.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  vkc::nameTheApplication();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QStringList arguments = QApplication::arguments();
  if (arguments.size() < 2) {
    std::fputs("usage: vkc_tool_on_page PAGE [the tool's switches...]\n", stderr);
    return 2;
  }
  const QString page = arguments.takeAt(1);
  QSettings settings;
  std::optional<vkc::ToolWindow> tool;
  try {
    tool.emplace(settings);
  } catch (const vkc::MissingControls& defect) {
    std::fprintf(stderr, "%s\n", defect.what());
    return 3;
  }
  tool->start(arguments);
  vkc::Control& tabs = tool->form().controls()[QStringLiteral("tabControl1")];
  const qsizetype index = tabs.items().indexOf(page);
  if (index < 0) {
    std::fprintf(stderr, "no page named %s; the pages: %s\n", qPrintable(page), qPrintable(tabs.items().join(u' ')));
    return 2;
  }
  tabs.setSelectedIndex(static_cast<int>(index));
  return QApplication::exec();
}
