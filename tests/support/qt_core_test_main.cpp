// The main() of the test programs whose code waits in nested event loops (work on a worker
// thread while the window goes on): such a wait needs the application object, which must
// outlive every test and end before Qt's own statics do.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
