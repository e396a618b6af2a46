// The data recorder in the window against the in-process simulated controller: the cache
// fills every cycle, the measured rate and the points are shown, and the real-time log holds
// every sample once, in order, with rising time stamps, and a row per cycle while the link is down.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>

#include "monitor/chart_model.h"
#include "sim/catalogue.h"
#include "sim/controller.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

using namespace std::chrono_literals;

struct RecorderWindow : ::testing::Test, BasicForm1Harness<FileAnsweringDialogs> {
  RecorderWindow() { sim.setParameter(sim::pid::kControlSpeed, 1, 0); }  // 10 samples per second
  // `seconds` of device time in cycles of 100 ms.
  void run(int seconds) {
    for (int i = 0; i < 10 * seconds; ++i) {
      sim.advance(100ms);
      form.CommunicationManagement();
    }
  }
};

TEST_F(RecorderWindow, CacheFillsAndTheLogHoldsEverySampleOnceInOrder) {
  EXPECT_TRUE(control("button_DSO_StartLogging").enabled());
  EXPECT_FALSE(control("button_DSO_StopLogging").enabled());
  connect();
  run(3);
  const QString points = control("label_FastChart_PointsInCache").text();
  EXPECT_TRUE(points.startsWith(QStringLiteral("Points in cache: "))) << points.toStdString();
  EXPECT_GE(points.mid(17).toInt(), 20);

  dialogs.path = dir.filePath(QStringLiteral("rt.csv"));
  control("button_DSO_StartLogging").click();
  EXPECT_TRUE(control("button_DSO_StopLogging").enabled());
  run(5);
  form.link().gbServiceComOK = false;  // the link breaks for three cycles
  for (int i = 0; i < 3; ++i) form.CommunicationManagement();
  connect();
  run(3);
  control("button_DSO_StopLogging").click();

  QFile file(*dialogs.path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_GT(lines.size(), 60);
  int lost = 0;
  int previousId = -1;
  int rows = 0;
  QByteArray previousTime;
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
    const QList<QByteArray> f = lines[i].trimmed().split(';');
    if (f.size() == 4) {
      EXPECT_EQ(f[3], "Connection Lost!");
      ++lost;
      previousId = -1;  // a new recorder position follows the reconnection
      continue;
    }
    ASSERT_EQ(f.size(), 10) << lines[i].toStdString();
    EXPECT_EQ(f[2].isEmpty(), i != 1);
    const int id = f[3].toInt();
    const QByteArray time = f[0] + ";" + f[1];
    if (previousId >= 0) {
      EXPECT_EQ(id, previousId + 1) << "row " << i;
      EXPECT_GT(time, previousTime) << "row " << i;
    }
    previousId = id;
    previousTime = time;
    ++rows;
  }
  EXPECT_EQ(lost, 3);
  EXPECT_GE(rows, 60);
  // The count shown is the one before the last step's rows.
  EXPECT_GT(control("label_DSO_NrOfLogEntrys").text().toInt(), rows - 10);
}

TEST_F(RecorderWindow, FastChartLoadsTheNewestPointsOnDemand) {
  ChartModel* chart = chartModelOf(control("chart2"));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->description().timeFormat, QStringLiteral("HH:mm:ss.zzz"));
  EXPECT_TRUE(chart->seriesEnabled(0));
  EXPECT_FALSE(chart->seriesEnabled(1));
  EXPECT_TRUE(chart->seriesEnabled(2));
  EXPECT_FALSE(chart->seriesEnabled(5));
  Control& load = control("button_FastChartLoadData");
  EXPECT_FALSE(load.enabled());  // its request is served while a controller is connected

  connect();
  EXPECT_TRUE(load.enabled());
  load.click();  // nothing in the cache yet: the chart stays empty
  run(1);
  EXPECT_EQ(chart->pointCount(), 0u);

  run(30);  // about 300 points
  control("comboBox_FastChartNrOfPoints").setSelectedIndex(5);  // "10000"
  chart->setViewSize(50.0);
  chart->setViewStart(10.0);
  load.click();
  EXPECT_TRUE(form.flags().bgButton_FastChart_GetData);
  form.CommunicationManagement();
  EXPECT_FALSE(form.flags().bgButton_FastChart_GetData);
  const std::size_t loaded = chart->pointCount();
  EXPECT_GE(loaded, 290u);
  EXPECT_FALSE(chart->viewSize().has_value());  // the zoom is reset

  control("comboBox_FastChartNrOfPoints").setSelectedIndex(0);  // "100"
  load.click();
  form.CommunicationManagement();
  EXPECT_EQ(chart->pointCount(), 100u);
  // Series 4 is CH2's current (recorder channel 5): checking its box draws it at once.
  control("checkBox_FastChart_Current2").setChecked(true);
  EXPECT_TRUE(chart->seriesEnabled(3));
}

}  // namespace
}  // namespace vkc::test
