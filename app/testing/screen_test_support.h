#pragma once
// What the screen tests of the app share: one window with the root navigator in the app's theme,
// drawn by the software renderer, a page shown in it by its module path, and its screenshot saved
// in the build's screenshots folder.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>

#include <functional>
#include <memory>

#include "app/core/router.h"
#include "shared/test_support/eventually.h"

namespace app::testing {

/// The build's screenshots folder (created).
inline QString screenshotFolder() {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  return folder;
}

/// Runs the event loop until `ready` holds (or the wait runs out).
inline bool settle(const std::function<bool()>& ready) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return ready();
  });
}

/// Software rendering and the Material style hold for the whole process: call before any QML.
inline void useScreenTestRendering() {
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QQuickStyle::setStyle(QStringLiteral("Material"));
}

/// The app's window with the root navigator attached to the router.
class ScreenWindow {
 public:
  explicit ScreenWindow(int width = 1000, int height = 720) {
    engine_.addImportPath(QStringLiteral("qrc:/"));
    engine_.loadData(QStringLiteral(R"(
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
                         .toUtf8());
    if (!engine_.rootObjects().isEmpty()) {
      window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().front());
    }
  }

  QQuickWindow* window() const { return window_; }

  /// Replaces the stack with `page` and waits until it is the drawn, current page.
  QQuickItem* show(const QString& page, const QVariantMap& properties = {}) {
    if (window_ == nullptr || !settle([&] { return window_->isExposed(); })) return nullptr;
    core::AppRouter::shared().go(page, properties, false);
    QQuickItem* shown = nullptr;
    settle([&] {
      auto* navigator = window_->findChild<QQuickItem*>(QStringLiteral("navigator"));
      shown = navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
      return shown != nullptr && shown->width() > 0;
    });
    return shown;
  }

  /// Saves what the window shows as `name` in the screenshots folder.
  QImage save(const QString& name) const {
    QCoreApplication::processEvents();
    const QImage image = window_->grabWindow();
    image.save(screenshotFolder() + QLatin1Char('/') + name);
    return image;
  }

  template <class T = QQuickItem>
  T* find(const char* objectName) const {
    return window_->findChild<T*>(QString::fromLatin1(objectName));
  }

 private:
  QQmlApplicationEngine engine_;
  QQuickWindow* window_ = nullptr;
};

}  // namespace app::testing
