#pragma once
// What the screens' GoogleTests share: a page loaded in a window of its own (software renderer,
// Material style), its items found by object name, and the screenshots folder of the build.

#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>

namespace app::testing {

/// The build's screenshots folder (made when missing).
inline QString screenshot_folder() {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  return folder;
}

/// The first item below `root` (itself included) named `name`, through the visual tree, which
/// also holds the items that repeaters and loaders made.
inline QQuickItem* find_item(QQuickItem* root, const QString& name) {
  if (root == nullptr) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = find_item(child, name)) return found;
  }
  return nullptr;
}

/// Loads `qml` (an AppWindow or another window) into `engine`; the window, or null. The first
/// call of the process fixes the graphics API (OpenGL for screens that draw video or 3D).
inline QQuickWindow* load_window(
    QQmlApplicationEngine& engine, const char* qml,
    QSGRendererInterface::GraphicsApi api = QSGRendererInterface::Software) {
  // Both hold for the rest of the process, so they are set before the first QML is loaded.
  static const bool styled = [api] {
    QQuickWindow::setGraphicsApi(api);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    return true;
  }();
  (void)styled;
  engine.addImportPath(QStringLiteral("qrc:/"));
  engine.loadData(qml);
  if (engine.rootObjects().isEmpty()) return nullptr;
  return qobject_cast<QQuickWindow*>(engine.rootObjects().front());
}

/// An item of `window` by name.
inline QQuickItem* find_item(QQuickWindow* window, const QString& name) {
  return window ? find_item(window->contentItem(), name) : nullptr;
}

}  // namespace app::testing
