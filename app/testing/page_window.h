#pragma once
// The app's window with its root navigator, drawn offscreen by the software renderer in the
// Material style, for the screens' tests and their screenshots: a page shown as the router's `go`
// shows it, its items found among the top page's children (popups too).

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <filesystem>

#include "app/core/dialogs/presenters.h"
#include "app/core/router.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/png_file.h"

namespace app::testing {

constexpr char kScreenWindow[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: 1280
    height: 900
    visible: true
    AppNavigator {
        id: navigator
        anchors.fill: parent
        Component.onCompleted: AppRouter.attach(navigator)
    }
}
)";

class PageWindow {
 public:
  PageWindow() {
    static const bool once = [] {
      QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
      QQuickStyle::setStyle(QStringLiteral("Material"));
      return true;
    }();
    (void)once;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.loadData(kScreenWindow);
    if (!engine.rootObjects().isEmpty()) {
      window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    }
  }
  ~PageWindow() {
    for (QObject* route : core::dialogs::Presenters::shared().dialogs()) {
      qobject_cast<core::dialogs::DialogRoute*>(route)->close();
    }
    core::AppRouter::shared().attach(nullptr);
  }

  /// Shows `page` alone, as the router's `go` does.
  QQuickItem* show(const QString& page, const QVariantMap& properties = {}) {
    core::AppRouter::shared().go(page, properties, false);
    settle();
    return top();
  }
  QQuickItem* top() const {
    auto* navigator = core::AppRouter::shared().navigator();
    return navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
  }
  template <class T = QQuickItem>
  T* find(const char* name) const {
    auto* page = top();
    return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  /// Draws the window and saves it as build/screenshots/`name`.png.
  QImage save(const QString& name) {
    settle();
    const QImage image = window->grabWindow();
    const auto path = test_support::screenshot_path(name.toStdString() + ".png");
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return image;
  }

  QQmlApplicationEngine engine;
  QQuickWindow* window = nullptr;
};

}  // namespace app::testing
