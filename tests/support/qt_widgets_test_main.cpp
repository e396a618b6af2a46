// The main() of the test programs that build real widgets: the application must outlive every
// widget and end before Qt's own statics do, so it lives here rather than in a fixture. Every
// picture is taken in the same style whatever the desktop, and listing the tests at build time
// runs without a display.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
