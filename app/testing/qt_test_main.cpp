// The main of every app test program: the Qt application exists before the first test, offscreen
// unless the test run names a platform.
#include <gtest/gtest.h>

#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Web views (the WebXR browser's tabs) need their shared context before the application.
  QtWebEngineQuick::initialize();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
