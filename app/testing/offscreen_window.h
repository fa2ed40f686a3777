#pragma once
// What the app's screenshot tests share: a QML window of the app's module loaded with the
// software renderer in the Material style, a pause that lets it draw, and the build's
// screenshots folder.

#include <QCoreApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <chrono>

#include "app/core/l10n/s.h"
#include "shared/test_support/eventually.h"

namespace app::testing {

/// The build's "screenshots" folder beside the test programs' folder, made when missing.
inline QString screenshot_folder() {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  return folder;
}

/// Runs the event loop for `time`, so that what the window was told is drawn (spinners too).
inline void settle(std::chrono::milliseconds time = std::chrono::milliseconds(400)) {
  (void)test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      time);
}

/// Loads `qml` (whose root is a window) into `engine` with English texts and waits until the
/// window is exposed; null when it did not load or show.
inline QQuickWindow* load_offscreen_window(QQmlApplicationEngine& engine, const char* qml) {
  // Both hold for the rest of the process; they must be set before the first window exists.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QQuickStyle::setStyle(QStringLiteral("Material"));
  core::l10n::S::instance().preheat(QStringLiteral("en"));
  engine.addImportPath(QStringLiteral("qrc:/"));
  engine.loadData(qml);
  if (engine.rootObjects().isEmpty()) return nullptr;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
  if (window == nullptr) return nullptr;
  const bool shown = test_support::eventually([&] {
    QCoreApplication::processEvents();
    return window->isExposed();
  });
  return shown ? window : nullptr;
}

}  // namespace app::testing
