// The window's first placement on scaled screens: two offscreen screens of 1600 x 1000 and
// 1280 x 800 pixels at scale factor 1.5 (1066 x 666 and 853 x 533 logical pixels, both
// smaller than the window's design size). The title bar and the bottom strip must land on the
// screen, and every block of the strip inside the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

#include "params/number_text.h"
#include "ui/eliding_label.h"
#include "ui/main_window.h"
#include "ui/window_placement.h"
#include "tests/ui/shipped_controls.h"

namespace vkc {
namespace {

TEST(FirstPlacement, FitsTheFreeAreaAndKeepsTheTitleBarOnIt) {
  const QSize design(922, 716);
  const QSize least(480, 176);
  const QMargins frame(8, 36, 8, 8);
  struct Case {
    const char* what;
    QRect available;
    QRect expected;
  };
  const Case cases[] = {
      {"roomy screen: design size, centred", QRect(0, 0, 1600, 960), QRect(339, 136, 922, 716)},
      {"1600x1000 at 1.5: lower", QRect(0, 0, 1066, 640), QRect(72, 36, 922, 596)},
      {"1280x800 at 1.5, panel on top: narrower and lower", QRect(0, 27, 853, 506), QRect(8, 63, 837, 462)},
      {"second screen left of and above the first", QRect(-1280, -300, 1280, 760), QRect(-1101, -264, 922, 716)},
      // Even the least size does not fit: the title bar stays reachable, the rest hangs over.
      {"tiny area", QRect(100, 100, 400, 150), QRect(108, 136, 480, 176)},
  };
  for (const Case& c : cases) {
    const QRect placed = firstPlacement(c.available, design, least, frame);
    EXPECT_EQ(placed, c.expected) << c.what << ": " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                  << placed.height();
    EXPECT_GE(placed.top() - frame.top(), c.available.top()) << c.what;
    EXPECT_GE(placed.left() - frame.left(), c.available.left()) << c.what;
  }
}

TEST(ScaledScreens, TheWindowOpensWithTitleBarAndStripOnEachScreen) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  for (QScreen* screen : screens) {
    ControlModel model;
    test::addShippedControls(model);
    MainWindow window(model, {});
    window.setScreen(screen);
    const QRect area = screen->availableGeometry();
    ASSERT_LT(area.height(), MainWindow::kClientHeight) << "the scale factor did not apply";
    window.showCentred();
    QApplication::processEvents();
    const std::string what = screen->name().toStdString();
    const QRect client = window.geometry();
    EXPECT_GE(client.top() - MainWindow::kLikelyFrame.top(), area.top()) << what << ": the title bar is above the screen";
    EXPECT_TRUE(area.contains(client)) << what << ": " << client.y() << "+" << client.height();
    for (const char* name : {"label_status", "panel_connect", "button_WriteConfig", "button_Reset", "label_Bar_ActVoltage2"}) {
      QWidget* widget = window.widget(QString::fromLatin1(name));
      const QRect rect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
      EXPECT_TRUE(window.rect().contains(rect)) << what << ": " << name << " is outside the window";
    }
    // For review: every page of the main tab row at this scale, into a folder of the caller's.
    const QString folder = qEnvironmentVariable("VKC_SHOTS_DIR");
    if (folder.isEmpty()) continue;
    auto* tabs = qobject_cast<QTabWidget*>(window.widget(QStringLiteral("tabControl1")));
    for (int page = 0; page < tabs->count(); ++page) {
      tabs->setCurrentIndex(page);
      QApplication::processEvents();
      window.grab().save(QStringLiteral("%1/scaled_%2_%3.png").arg(folder, screen->name()).arg(page, 2, 10, QLatin1Char('0')));
    }
  }
}

// Scaled, the quick values still hold the widest values the controller's ranges allow.
TEST(ScaledScreens, QuickValuesHoldTheirWidestValues) {
  const NumberText numbers;
  const QString wideMinus(QChar(0x2212));
  const struct {
    const char* label;
    QString text;
  } values[] = {
      {"label_Bar_ObjectTemp1", numbers.fixed(-300, 3) + QStringLiteral(" °C")},
      {"label_Bar_ObjectTemp2", numbers.fixed(1000, 3) + QStringLiteral(" °C")},
      {"label_Bar_ActCurrent1", numbers.fixed(-100, 2) + QStringLiteral(" A")},
      {"label_Bar_ActCurrent2", wideMinus + numbers.fixed(12.345, 3) + QStringLiteral(" A")},
      {"label_Bar_ActVoltage1", numbers.fixed(-100, 2) + QStringLiteral(" V")},
  };
  for (QScreen* screen : QGuiApplication::screens()) {
    ControlModel model;
    test::addShippedControls(model);
    MainWindow window(model, {});
    window.setScreen(screen);
    window.showCentred();
    for (const auto& value : values) model[QString::fromLatin1(value.label)].setText(value.text);
    for (int pass = 0; pass < 16; ++pass) QApplication::processEvents();
    for (const auto& value : values) {
      auto* label = qobject_cast<ElidingLabel*>(window.widget(QString::fromLatin1(value.label)));
      ASSERT_NE(label, nullptr) << value.label;
      EXPECT_EQ(label->shownText(), value.text) << screen->name().toStdString() << ": " << value.label;
    }
  }
}

}  // namespace
}  // namespace vkc

int main(int argc, char** argv) {
  // Two screens of the offscreen platform, scaled by 1.5, as a configuration file it reads.
  QTemporaryDir folder;
  const QString config = folder.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 2;
  file.write(R"({"screens": [
    {"name": "1600x1000", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "1280x800", "x": 1600, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  qputenv("QT_SCALE_FACTOR", "1.5");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
