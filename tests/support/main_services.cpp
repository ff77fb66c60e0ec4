#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // The suites never need a display; a run straight from the shell behaves like one from ctest.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
