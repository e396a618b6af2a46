// The "Fast Chart" page of the real window after twenty seconds of the simulated controller's
// recorder at 80 samples per second: a load shows the recorded points, a range dragged with the
// mouse zooms both areas, a click places the cursor, and the page is pictured for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTabWidget>

#include <qcustomplot.h>

#include <chrono>
#include <memory>

#include "monitor/chart_model.h"
#include "feature/feature_context.h"
#include "params/binding_table.h"
#include "recorder/fast_chart.h"
#include "recorder/recorder_reader.h"
#include "sim/catalogue.h"
#include "tests/support/form1_harness.h"
#include "ui/main_window.h"

namespace vkc::test {
namespace {

void mouse(QCustomPlot& plot, QEvent::Type type, Qt::MouseButton button, QPointF at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, at, plot.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                    Qt::NoModifier);
  QApplication::sendEvent(&plot, &event);
}

TEST(FastChartWindow, LoadedRecorderDataIsShownZoomedAndReadAtTheCursor) {
  Form1Harness harness;
  harness.sim.setParameter(sim::pid::kControlSpeed, 1, 1);  // 80 samples per second
  for (unsigned channel : {1U, 2U}) {
    harness.sim.setParameter(sim::pid::kInputMode, channel, 2);  // temperature controller
    harness.sim.setParameter(sim::pid::kOutputEnable, channel, 1);
  }
  harness.sim.setParameter(sim::pid::kTargetTemp, 1, 40.0);
  harness.sim.setParameter(sim::pid::kTargetTemp, 2, 15.0);
  harness.connect();
  ASSERT_TRUE(harness.form.link().gbServiceComOK);

  // The window's own recorder stamps on the computer's clock, which here runs far behind the
  // simulated time. This one, on the same controls, stamps on simulated time, and its chart is
  // the one the window shows (the last attached).
  Form1& form = harness.form;
  SideContext side(harness);
  FeatureContext& context = side.context;
  qint64 now = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 300)).toMSecsSinceEpoch();
  auto cache = std::make_unique<RecorderCache>([&now] { return now; });
  RecorderReader::Hooks hooks;
  hooks.nominalPeriod = [] { return 1.0 / 80.0; };
  RecorderReader reader(*cache, form.requests(), form.link(), form.flags(), hooks);
  FastChart chart(context, *cache);

  MainWindow window(form.controls(), builtInRowCaption);
  window.resize(1200, 800);
  window.show();
  auto* tabs = qobject_cast<QTabWidget*>(window.widget(QStringLiteral("tabControl1")));
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentWidget(window.widget(QStringLiteral("tabPage_FastChart")));
  for (int cycle = 0; cycle < 200; ++cycle) {
    harness.sim.advance(std::chrono::milliseconds(100));
    form.CommunicationManagement();
    now += 100;
    reader.DSO_Run();
  }
  for (const char* box : {"checkBox_FastChart_ObjTemp2", "checkBox_FastChart_Current2"}) {
    harness.control(box).setChecked(true);
  }
  harness.control("comboBox_FastChartNrOfPoints").setSelectedIndex(3);  // "2000"
  harness.control("button_FastChartLoadData").click();
  chart.FastGraph_Run();

  ChartModel* model = chartModelOf(harness.control("chart2"));
  ASSERT_EQ(model, &chart.model());
  ASSERT_GE(model->pointCount(), 1500u);  // 20 s at 80 per second, the last cycle's points not all complete
  auto* plot = qobject_cast<QCustomPlot*>(window.widget(QStringLiteral("chart2")));
  ASSERT_NE(plot, nullptr);

  const QString folder = QStringLiteral(VKC_RECORDER_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  const auto save = [&](const char* name) {
    QApplication::processEvents();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name))) << name;
  };
  save("fast_chart_loaded.png");
  EXPECT_EQ(plot->graph(0)->data()->size(), static_cast<int>(model->pointCount()));

  // The first two seconds: the step of the targets.
  QCPAxisRect* lower = plot->axisRect(1);
  QCPAxis* time = lower->axis(QCPAxis::atBottom);
  const double y = lower->center().y();
  mouse(*plot, QEvent::MouseButtonPress, Qt::LeftButton, {time->coordToPixel(1.0), y});
  mouse(*plot, QEvent::MouseMove, Qt::LeftButton, {time->coordToPixel(100.0), y});
  mouse(*plot, QEvent::MouseButtonRelease, Qt::LeftButton, {time->coordToPixel(160.0), y});
  ASSERT_TRUE(model->viewSize().has_value());
  EXPECT_NEAR(*model->viewSize(), 159.0, 1.0);
  QApplication::processEvents();
  plot->replot(QCustomPlot::rpImmediateRefresh);
  const double cursorX = time->coordToPixel(60.0);
  mouse(*plot, QEvent::MouseButtonPress, Qt::LeftButton, {cursorX, y});
  mouse(*plot, QEvent::MouseButtonRelease, Qt::LeftButton, {cursorX, y});
  save("fast_chart_zoomed_with_cursor.png");

  // A new load leaves the zoom.
  harness.control("button_FastChartLoadData").click();
  chart.FastGraph_Run();
  EXPECT_FALSE(model->viewSize().has_value());

  // A minute on, at a steady temperature: the labels carry the hour and the milliseconds.
  for (int cycle = 0; cycle < 600; ++cycle) {
    harness.sim.advance(std::chrono::milliseconds(100));
    form.CommunicationManagement();
    now += 100;
    reader.DSO_Run();
  }
  harness.control("button_FastChartLoadData").click();
  chart.FastGraph_Run();
  save("fast_chart_steady.png");
  const QVector<QString> labels = time->tickVectorLabels();
  ASSERT_FALSE(labels.isEmpty());
  const QRegularExpression hourToMillisecond(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
  for (const QString& label : labels) EXPECT_TRUE(hourToMillisecond.match(label).hasMatch()) << label.toStdString();
}

}  // namespace
}  // namespace vkc::test
