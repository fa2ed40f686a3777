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
  QQmlApplicationEngine& engine() { return engine_; }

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

  /// Waits until the window has drawn two more frames (animations of a change have begun and
  /// pending layouts are done); false when it drew none.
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

  /// Saves what the window shows as `name` in the screenshots folder.
  QImage save(const QString& name) const {
    drawFrames(4);
    const QImage image = window_->grabWindow();
    image.save(screenshotFolder() + QLatin1Char('/') + name);
    return image;
  }

  /// The first item of that name in the drawn tree, popups included.
  QQuickItem* find(const char* objectName) const {
    const auto all = findAll(objectName);
    return all.isEmpty() ? nullptr : all.front();
  }
  /// Every item of that name (the delegates of views have no object parent to search).
  QList<QQuickItem*> findAll(const char* objectName) const {
    QList<QQuickItem*> found;
    collect(window_->contentItem(), QString::fromLatin1(objectName), found);
    return found;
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
