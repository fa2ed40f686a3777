#pragma once
// A screen of the app in a window of its own for tests: drawn by the software renderer in the
// Material style, offscreen, grabbed and saved under the build's screenshots folder.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <functional>
#include <memory>

#include "app/core/l10n/s.h"
#include "shared/test_support/eventually.h"

namespace app::features::testing {

class ScreenWindow {
 public:
  ScreenWindow() {
    // Both hold for the rest of the process; they must be set before any QML is loaded.
    static const bool prepared = [] {
      QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
      QQuickStyle::setStyle(QStringLiteral("Material"));
      return true;
    }();
    (void)prepared;
    if (!core::l10n::S::instance().has_current())
      core::l10n::S::instance().preheat(QStringLiteral("en"));
    engine_.addImportPath(QStringLiteral("qrc:/"));
  }

  QQmlContext& context() { return *engine_.rootContext(); }

  /// Loads `qml` (an AppWindow document); false when it has no window or is not shown.
  bool load(const QByteArray& qml) {
    engine_.loadData(qml);
    if (engine_.rootObjects().isEmpty()) return false;
    window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().front());
    return window_ != nullptr && until([this] { return window_->isExposed(); });
  }
  QQuickWindow& window() { return *window_; }
  /// The first item named `name` in the window's item tree (delegates of views included).
  QQuickItem* find(const char* name) {
    return find_in(window_->contentItem(), QString::fromLatin1(name));
  }

  /// Runs the event loop until `ready` holds (a few seconds at most).
  static bool until(const std::function<bool()>& ready) {
    return test_support::eventually([&] {
      QCoreApplication::processEvents();
      return ready();
    });
  }

  /// Lets pending layout and drawing happen, then grabs the window.
  QImage grab() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return window_->grabWindow();
  }
  /// Saves the window as `name`.png in the screenshots folder; false when that failed.
  bool save(const QString& name) { return grab().save(folder() + "/" + name + ".png"); }

  static QString folder() {
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    return folder;
  }

 private:
  static QQuickItem* find_in(QQuickItem* item, const QString& name) {
    if (item == nullptr) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = find_in(child, name)) return found;
    }
    return nullptr;
  }

  QQmlApplicationEngine engine_;
  QQuickWindow* window_ = nullptr;
};

}  // namespace app::features::testing
