#pragma once
// What the player's drawing tests share: an Xvfb display whose OpenGL (llvmpipe) the windows
// use, a window of the app's module on it, and waiting for a picture that shows what is asked.

#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include "app/testing/quick_screens.h"

#include "shared/test_support/child_process.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/test_in_child.h"
#include "shared/test_support/xvfb_server.h"

namespace app::features::vr_video::testing {

enum class GlRun { child, done, skipped };

/// Qt's offscreen platform gives Qt Quick no OpenGL, and the platform is fixed when the test
/// program starts: the current test is run again in a child program on an Xvfb display of its
/// own with the xcb platform (llvmpipe). In the parent this takes the child's outcome for the
/// test's own and gives `done`; in the child it gives `child`, and the test goes on.
inline GlRun run_with_opengl() {
  if (qEnvironmentVariableIsSet("ORVELXR_GL_TEST_CHILD")) return GlRun::child;
  if (!test_support::XvfbServer::installed()) return GlRun::skipped;
  auto server = test_support::XvfbServer::start("1280x800x24");
  if (!server) return GlRun::skipped;
  test_support::ChildProcess child(
      "/proc/self/exe", test_support::current_test_arguments(),
      {{"ORVELXR_GL_TEST_CHILD", "1"}, {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", server->display()}});
  EXPECT_TRUE(child.started());
  const auto status = child.wait(std::chrono::seconds(240));
  test_support::take_child_outcome(status, child.out(), child.err());
  return GlRun::done;
}

/// A window of the module drawn with OpenGL; null when it did not load or show.
inline QQuickWindow* load_gl_window(QQmlApplicationEngine& engine, const char* qml) {
  QQuickWindow* window = app::testing::load_window(engine, qml, QSGRendererInterface::OpenGL);
  if (window == nullptr) return nullptr;
  const bool shown = test_support::eventually([&] {
    QCoreApplication::processEvents();
    return window->isExposed();
  });
  return shown ? window : nullptr;
}

/// Grabs `window` until `wanted` holds for the picture (the last grab is kept in `picture`).
inline bool grab_until(QQuickWindow* window, QImage& picture,
                       const std::function<bool(const QImage&)>& wanted,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return test_support::eventually(
      [&] {
        QCoreApplication::processEvents();
        picture = window->grabWindow();
        return !picture.isNull() && wanted(picture);
      },
      limit);
}

/// A left click at `at` in the window, as the window's user makes it.
inline void click_at(QQuickWindow* window, QPointF at) {
  for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
  }
  QCoreApplication::processEvents();
}

/// A left click at the centre of `item`.
inline void click_item(QQuickWindow* window, QQuickItem* item) {
  click_at(window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

}  // namespace app::features::vr_video::testing

/// The first line of a test that draws with OpenGL.
#define VR_VIDEO_WITH_OPENGL()                                                 \
  do {                                                                         \
    const auto gl_run = ::app::features::vr_video::testing::run_with_opengl(); \
    if (gl_run == ::app::features::vr_video::testing::GlRun::skipped)          \
      ORVELXR_FACILITY_SKIP() << "no Xvfb display";                            \
    if (gl_run == ::app::features::vr_video::testing::GlRun::done) return;     \
  } while (false)
