// main() of the firmware tests that build the whole window: the window's timers and the
// firmware path preset (which starts from the program's folder) need an application object.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
