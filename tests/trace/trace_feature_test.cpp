/*
 * Checks that a checkbox starts and stops the protocol trace of a running simulated link, that a
 * startup argument ticks it too, and that an unusable folder leaves the link working. The fixture
 * points XDG_DATA_HOME at a temporary folder; the tests then switch the trace, send requests and
 * read the log back from disk as lines. The environment belongs to the whole process, so the
 * fixture has to put the old value back at the end.
 */
#include "trace/trace_feature.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/protocol_trace.h"
#include "tests/support/form1_harness.h"

namespace vkc {
namespace {

QStringList traceLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines;
}

// The window with the simulated controller, its per-user data folder in a temporary folder.
struct TraceWindow : ::testing::Test {
  QTemporaryDir home;
  // Member initializers run before the constructor body, so this holds the value from before the
  // override; a null array means the variable was not set at all.
  QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
  test::Form1Harness h;
  Control& box = h.control("checkBox_ProtocolTrace");

  TraceWindow() { qputenv("XDG_DATA_HOME", home.path().toLocal8Bit()); }
  ~TraceWindow() override {
    if (savedDataHome.isNull()) {
      qunsetenv("XDG_DATA_HOME");
    } else {
      qputenv("XDG_DATA_HOME", savedDataHome);
    }
  }

  QString tracePath() const { return QDir(ProtocolTrace::defaultFolder()).filePath(QStringLiteral("protocol-trace.log")); }
  QString debugText() { return h.control("textBox_debug").text(); }
  // One request over the simulated link, as any feature makes it.
  bool query() { return h.form.requests().Service_Query(0, 3, "?VI"); }
};

TEST_F(TraceWindow, TheBoxSwitchesTheTraceOfTheRunningLink) {
  // Stops here if the override did not take, because the trace would otherwise land outside the
  // temporary folder.
  ASSERT_TRUE(tracePath().startsWith(home.path())) << tracePath().toStdString();
  h.connect();
  EXPECT_FALSE(QFile::exists(tracePath())) << "off until asked for";

  box.setChecked(true);
  // False is the result of a request that went through.
  ASSERT_FALSE(query());
  const QStringList on = traceLines(tracePath());
  // One heading line, then one line sent and one received for the single query.
  ASSERT_EQ(on.size(), 3) << on.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(on[1].contains(QLatin1String(" Ethernet TX %"))) << on[1].toStdString();
  EXPECT_TRUE(on[1].contains(QLatin1String("?VI")));
  EXPECT_TRUE(on[2].contains(QLatin1String(" Ethernet RX !"))) << on[2].toStdString();
  EXPECT_TRUE(debugText().contains(QStringLiteral("Protocol trace on: ") + tracePath()));

  box.setChecked(false);
  ASSERT_FALSE(query());
  EXPECT_EQ(traceLines(tracePath()), on) << "nothing is written once the box is cleared";
}

TEST_F(TraceWindow, TheStartupSwitchTicksTheBoxBeforeTheFirstConnection) {
  h.form.Form1_Load({QStringLiteral("vkc-service"), QStringLiteral("/Trace")});
  EXPECT_TRUE(box.checked());
  h.connect();  // the after-connect reads go into the trace
  const QStringList lines = traceLines(tracePath());
  ASSERT_GT(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QLatin1Char('#')));
  EXPECT_TRUE(lines[1].contains(QLatin1String(" Ethernet TX ")));
}

TEST_F(TraceWindow, AFolderThatCannotBeWrittenGivesOneLineAndTheToolGoesOn) {
  const QString blocked = home.filePath(QStringLiteral("not-a-folder"));
  {
    // The inner scope closes the file and leaves a plain file where the data folder should be, so
    // no folder can be created below it.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  qputenv("XDG_DATA_HOME", blocked.toLocal8Bit());
  h.connect();

  box.setChecked(true);
  EXPECT_FALSE(box.checked()) << "the box shows that no trace is written";
  EXPECT_EQ(debugText().count(QStringLiteral("Protocol trace off:")), 1) << debugText().toStdString();
  EXPECT_FALSE(query()) << "requests go on without the trace";
  EXPECT_TRUE(h.form.link().gbServiceComOK);
}

}  // namespace
}  // namespace vkc
