// The main of every app test program: the Qt application exists before the first test, offscreen
// unless the test run names a platform.
#include <gtest/gtest.h>

#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QApplication>

#include "app/features/webxr_browser/chromium_environment.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The WebXR browser's start page stays off the network: a closed loopback port.
  if (qEnvironmentVariableIsEmpty("ORVELXR_WEBXR_SEARCH_HOST"))
    qputenv("ORVELXR_WEBXR_SEARCH_HOST", "127.0.0.1:9");
  // Web views (the WebXR browser's tabs) need their shared context before the application.
  // Chromium as the program starts it (root without the sandbox, WebGL on llvmpipe).
  app::features::webxr_browser::prepareChromiumEnvironment();
  QtWebEngineQuick::initialize();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
