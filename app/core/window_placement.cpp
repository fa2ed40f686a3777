#include "app/core/window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/log.h"

namespace app::core {
namespace {

DisplayRecord record_of(const QScreen* screen) {
  const QRect full = screen->geometry();
  const QRect available = screen->availableGeometry();
  return {screen->name(), full.size(), available.topLeft(), available.size()};
}

QRect rectangle_of(const DisplayRecord& display) {
  return QRect(display.visible_position.value_or(QPoint(0, 0)), display.size);
}

QString text_of(const QRect& r) {
  return QStringLiteral("Rect.fromLTRB(%1, %2, %3, %4)")
      .arg(r.left())
      .arg(r.top())
      .arg(r.left() + r.width())
      .arg(r.top() + r.height());
}

bool contains(const QRect& r, QPoint p) {
  return r.left() <= p.x() && p.x() < r.left() + r.width() && r.top() <= p.y() &&
         p.y() < r.top() + r.height();
}

}  // namespace

ScreenSnapshot current_screens() {
  ScreenSnapshot snapshot;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    snapshot.primary = record_of(primary);
  }
  for (const QScreen* screen : QGuiApplication::screens()) {
    snapshot.displays.push_back(record_of(screen));
  }
  snapshot.cursor = QCursor::pos();
  return snapshot;
}

QPoint calcWindowPositionType(const ScreenSnapshot& screens, QSize window) {
  const QPoint cursor = screens.cursor;
  log()->info(
      QStringLiteral("Cursor Screen Point: Offset(%1, %2)").arg(cursor.x()).arg(cursor.y()));
  const DisplayRecord* chosen = nullptr;
  for (const auto& display : screens.displays) {
    const QRect rect = rectangle_of(display);
    const bool inside = contains(rect, cursor);
    log()->info(QStringLiteral("Display %1: %2 contains cursor: %3")
                    .arg(display.name, text_of(rect), inside ? "true" : "false"));
    if (inside) {
      chosen = &display;
      break;
    }
  }
  if (chosen == nullptr) {
    log()->info(QStringLiteral("No display found for cursor position, using primary display"));
    chosen = &screens.primary;
    if (screens.displays.size() >= 2) {
      double best = std::numeric_limits<double>::infinity();
      for (const auto& display : screens.displays) {
        const QRect rect = rectangle_of(display);
        const double dx = cursor.x() - (rect.left() + rect.width() / 2.0);
        const double dy = cursor.y() - (rect.top() + rect.height() / 2.0);
        const double distance = std::hypot(dx, dy);
        if (distance < best) {
          best = distance;
          chosen = &display;
        }
      }
      log()->info(
          QStringLiteral("Using closest display: %1 (distance: %2)").arg(chosen->name).arg(best));
    }
  }
  const QPoint origin = chosen->visible_position.value_or(QPoint(0, 0));
  const QSize area = chosen->visible_size.value_or(chosen->size);
  // A window larger than the area starts at its top-left: its title bar stays reachable.
  const auto centred = [](int start, int length, int size) {
    return std::max(start, static_cast<int>(std::lround(start + length / 2.0 - size / 2.0)));
  };
  return {centred(origin.x(), area.width(), window.width()),
          centred(origin.y(), area.height(), window.height())};
}

QPoint initialWindowPosition(const ScreenSnapshot& screens) {
  return screens.primary.visible_position.value_or(QPoint(0, 0)) + QPoint(10, 10);
}

}  // namespace app::core
