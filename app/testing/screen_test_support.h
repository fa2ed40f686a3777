#pragma once
// The app's window with the root navigator for screen tests: a page shown in it by its module
// path as the router shows it, items found by name (popups included), frames waited for, and the
// screenshot saved in the build's screenshots folder.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>

#include "app/core/locator.h"
#include "app/core/router.h"
#include "app/testing/quick_screens.h"
#include "shared/test_support/eventually.h"

namespace app::testing {

/// Runs the event loop until `ready` holds (or the wait runs out).
inline bool settle(const std::function<bool()>& ready) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return ready();
  });
}

class ScreenWindow {
 public:
  /// OpenGL for pages that draw video or 3D (under an Xvfb display); the software renderer else.
  explicit ScreenWindow(int width = 1000, int height = 720,
                        QSGRendererInterface::GraphicsApi api = QSGRendererInterface::Software) {
    const QByteArray qml = QStringLiteral(R"(
import QtQuick
import OrvelXr
AppWindow {
    width: %1
    height: %2
    visible: true
    AppNavigator {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        Component.onCompleted: AppRouter.attach(navigator)
    }
}
)")
                               .arg(width)
                               .arg(height)
                               .toUtf8();
    window_ = load_window(engine_, qml.constData(), api);
  }
  // The pushes still waiting on the window's pages complete before the test ends: their
  // completions arrive through the event loop, which no longer runs after the test.
  ~ScreenWindow() {
    if (auto* router = core::Locator::instance().find<core::AppRouter>()) router->attach(nullptr);
    QCoreApplication::processEvents();
  }

  QQuickWindow* window() const { return window_; }
  QQmlApplicationEngine& engine() { return engine_; }

  /// Replaces the stack with `page` and waits until it is the drawn, current page.
  QQuickItem* show(const QString& page, const QVariantMap& properties = {}) {
    if (window_ == nullptr || !settle([&] { return window_->isExposed(); })) return nullptr;
    core::AppRouter::shared().go(page, properties, false);
    QQuickItem* shown = nullptr;
    settle([&] {
      QQuickItem* navigator = find_item(window_, QStringLiteral("navigator"));
      shown = navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
      return shown != nullptr && shown->width() > 0;
    });
    return shown;
  }

  /// The first item of that name in the drawn tree, popups included.
  QQuickItem* find(const char* objectName) const {
    return find_item(window_, QString::fromLatin1(objectName));
  }
  /// Every item of that name (the delegates of views have no object parent to search).
  QList<QQuickItem*> findAll(const char* objectName) const {
    QList<QQuickItem*> found;
    collect(window_->contentItem(), QString::fromLatin1(objectName), found);
    return found;
  }

  /// Waits until the window has drawn `frames` more frames; false when it drew none.
  bool drawFrames(int frames = 2) const {
    int swapped = 0;
    const auto connection =
        QObject::connect(window_, &QQuickWindow::frameSwapped, [&swapped] { ++swapped; });
    const bool drawn = settle([&] {
      window_->update();
      return swapped >= frames;
    });
    QObject::disconnect(connection);
    return drawn;
  }

  /// Saves what the window shows as `name` in the screenshots folder, once the controls' colour
  /// and size fades (a few hundred milliseconds at most) have run out.
  QImage save(const QString& name) const {
    QElapsedTimer drawing;
    drawing.start();
    drawFrames(4);
    while (drawing.elapsed() < 350) drawFrames(1);
    const QImage image = window_->grabWindow();
    image.save(screenshot_folder() + QLatin1Char('/') + name);
    return image;
  }

 private:
  static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (item == nullptr) return;
    if (item->objectName() == name) found.append(item);
    for (QQuickItem* child : item->childItems()) collect(child, name, found);
  }

  QQmlApplicationEngine engine_;
  QQuickWindow* window_ = nullptr;
};

}  // namespace app::testing
