#include "orvelxr/item_map.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace orvelxr {
namespace {

// A page transition moves the pages and a popup's entry scales it: clicks aimed at what such a
// frame shows could miss.
bool moving(const QQuickItem* item) {
  if (item->inherits("QQuickStackView") && item->property("busy").toBool()) return true;
  const QObject* owner = item->parent();
  return owner != nullptr && owner->inherits("QQuickPopup") && !owner->property("opened").toBool();
}

// One line per visible named item whose centre lies in the window: its name, its rectangle in
// window coordinates and its text, if it has one. None while something moves.
std::optional<QString> item_map(QQuickWindow* window) {
  QString map;
  QTextStream out(&map);
  bool settled = true;
  const QRectF inside(QPointF(0, 0), window->size());
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible() || !settled) return;
    if (moving(item)) {
      settled = false;
      return;
    }
    if (!item->objectName().isEmpty() && item->width() > 0 && item->height() > 0) {
      const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
      if (inside.contains(rect.center())) {
        out << item->objectName() << ' ' << qRound(rect.x()) << ' ' << qRound(rect.y()) << ' '
            << qRound(rect.width()) << ' ' << qRound(rect.height());
        const QVariant text = item->property("text");
        // What is typed into a hidden field stays out of the file.
        const bool hidden = item->property("echoMode").toInt() != 0;
        if (!hidden && text.typeId() == QMetaType::QString && !text.toString().isEmpty()) {
          out << ' ' << text.toString().simplified();
        }
        out << '\n';
      }
    }
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  QQuickItem* root = window->contentItem();
  while (root->parentItem() != nullptr) root = root->parentItem();
  walk(root);
  out.flush();
  if (!settled) return std::nullopt;
  return map;
}

}  // namespace

void write_item_map_when_asked(QQuickWindow* window) {
  const QString path = qEnvironmentVariable("ORVELXR_ITEM_MAP");
  if (path.isEmpty() || window == nullptr) return;
  // The map is taken while a frame synchronises its items (the event loop waits then) and
  // written once that frame is on screen: taken later, it could already describe a newer state
  // than the picture shows, e.g. a page that replaced the one still drawn. Both signals come on
  // the render thread, one frame after the other.
  auto synced = std::make_shared<std::optional<QString>>();
  QObject::connect(
      window, &QQuickWindow::beforeSynchronizing, window,
      [window, synced] { *synced = item_map(window); }, Qt::DirectConnection);
  auto written = std::make_shared<QString>();
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [window, path, synced, written] {
        QMetaObject::invokeMethod(
            window,
            [window, path, written, map = *synced] {
              if (!map) {
                // The next frame shows where the motion ends.
                window->update();
                return;
              }
              if (*map == *written) return;
              // Whole or not at all: the reader never sees half a map.
              QSaveFile file(path);
              if (!file.open(QIODevice::WriteOnly)) return;
              file.write(map->toUtf8());
              if (file.commit()) *written = *map;
            },
            Qt::QueuedConnection);
      },
      Qt::DirectConnection);
}

}  // namespace orvelxr
