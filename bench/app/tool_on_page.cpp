// The whole tool as vkc-service starts it, with one page of the window shown from the start, so
// that connected_tool.py --page measures the connected tool with that page in use.
//   vkc_tool_on_page [--chart-period-ms MS] [--chart-cuts FILE] PAGE [the tool's switches...]
// PAGE: a page's name, e.g. tabPage_Chart. --chart-period-ms compresses the monitor chart's
// time: it samples every MS milliseconds instead of every 500, so the seven hours its series
// hold at most pass in minutes and a benchmark sees the chart at its bound. --chart-cuts
// appends a line to FILE each time the chart drops its oldest hour, so a benchmark knows when
// it is full.

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStyleFactory>

#include <cstdio>
#include <optional>

#include "app/startup_options.h"
#include "app/tool_window.h"
#include "monitor/chart_model.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  vkc::nameTheApplication();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QStringList arguments = QApplication::arguments();
  std::optional<int> chartPeriodMs;
  QString chartCuts;
  while (arguments.size() >= 3 && arguments[1].startsWith(QLatin1String("--chart-"))) {
    if (arguments[1] == QLatin1String("--chart-period-ms")) {
      bool ok = false;
      chartPeriodMs = arguments[2].toInt(&ok);
      if (!ok || *chartPeriodMs < 1) {
        std::fprintf(stderr, "--chart-period-ms takes a whole number of milliseconds, at least 1: %s\n",
                     qPrintable(arguments[2]));
        return 2;
      }
    } else if (arguments[1] == QLatin1String("--chart-cuts")) {
      chartCuts = arguments[2];
    } else {
      break;
    }
    arguments.remove(1, 2);
  }
  if (arguments.size() < 2) {
    std::fputs("usage: vkc_tool_on_page [--chart-period-ms MS] [--chart-cuts FILE] PAGE [the tool's switches...]\n",
               stderr);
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
  if (chartPeriodMs) tool->form().controls()[QStringLiteral("timer_ChartRun")].setValue(*chartPeriodMs);
  if (!chartCuts.isEmpty()) {
    vkc::ChartModel* model = vkc::chartModelOf(tool->form().controls()[QStringLiteral("chart1")]);
    if (model == nullptr) {
      std::fputs("the window has no monitor chart\n", stderr);
      return 3;
    }
    QObject::connect(model, &vkc::ChartModel::oldestRemoved, model, [chartCuts](std::size_t count) {
      QFile file(chartCuts);
      if (file.open(QIODevice::Append | QIODevice::Text)) file.write(QByteArray::number(qulonglong(count)) + '\n');
    });
  }
  return QApplication::exec();
}
