#include "app/features/app_mover/app_mover_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "shared/common_kox/numeric.h"

namespace app::features::app_mover {
namespace {

std::int32_t whole(double value) { return common_kox::saturating_cast<std::int32_t>(value); }

bool same_position(const RenderingWindow& window, const DisplayRect& rect) {
  return window.x == rect.x && window.y == rect.y;
}

bool same_size(const RenderingWindow& window, const DisplayRect& rect) {
  return static_cast<std::int64_t>(window.width) == rect.width &&
         static_cast<std::int64_t>(window.height) == rect.height;
}

}  // namespace

Bounds boundsOf(const Display& display) {
  Bounds b;
  if (display.visiblePosition) {
    b.left = display.visiblePosition->x();
    b.top = display.visiblePosition->y();
  }
  b.right = b.left + display.width;
  b.bottom = b.top + display.height;
  return b;
}

bool contains(const Display& display, QPointF point) {
  const Bounds b = boundsOf(display);
  return b.left <= point.x() && point.x() < b.right && b.top <= point.y() && point.y() < b.bottom;
}

std::optional<std::size_t> displayUnderCursor(const std::vector<Display>& displays,
                                              QPointF cursor) {
  if (displays.empty()) return std::nullopt;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    if (contains(displays[i], cursor)) return i;
  }
  std::size_t best = 0;
  double best_distance = 0;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const Bounds b = boundsOf(displays[i]);
    const double distance =
        std::hypot((b.left + b.right) / 2 - cursor.x(), (b.top + b.bottom) / 2 - cursor.y());
    // A later display wins only when strictly nearer.
    if (i == 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

DisplayRect nativeRect(const Display& display) {
  DisplayRect rect;
  if (display.visiblePosition) {
    rect.x = whole(display.visiblePosition->x());
    rect.y = whole(display.visiblePosition->y());
  }
  rect.width = whole(display.width);
  rect.height = whole(display.height);
  return rect;
}

bool cursorInArSpace(const std::vector<RenderingWindow>& windows, QPointF cursor,
                     const Display& chosen) {
  const DisplayRect rect = nativeRect(chosen);
  return std::any_of(windows.begin(), windows.end(), [&](const RenderingWindow& w) {
    const bool inside = w.x <= cursor.x() && cursor.x() < static_cast<double>(w.x) + w.width &&
                        w.y <= cursor.y() && cursor.y() < static_cast<double>(w.y) + w.height;
    return inside || same_position(w, rect);
  });
}

std::vector<Display> offeredDisplays(const std::vector<Display>& displays,
                                     const std::vector<RenderingWindow>& windows) {
  std::vector<Display> matching;
  for (const auto& display : displays) {
    const DisplayRect rect = nativeRect(display);
    if (std::any_of(windows.begin(), windows.end(), [&](const RenderingWindow& w) {
          return same_position(w, rect) || same_size(w, rect);
        })) {
      matching.push_back(display);
    }
  }
  return matching.empty() ? displays : matching;
}

QPoint centredOn(const Display& display, QSize size) {
  const Bounds b = boundsOf(display);
  return {whole(b.left + (display.width - size.width()) / 2),
          whole(b.top + (display.height - size.height()) / 2)};
}

QPoint centredWithin(const Display& display, QSize size) {
  const Bounds b = boundsOf(display);
  return {whole(b.left + std::max(display.width - size.width(), 0.0) / 2),
          whole(b.top + std::max(display.height - size.height(), 0.0) / 2)};
}

QString movedMessage(std::uint32_t count, const Display& display) {
  const QString target =
      display.name && !display.name->isEmpty() ? *display.name : QStringLiteral("focused display");
  return QStringLiteral("Moved %1 open %2 to %3")
      .arg(count)
      .arg(count == 1 ? QStringLiteral("app") : QStringLiteral("apps"), target);
}

QString displayLabel(const Display& display, const std::vector<RenderingWindow>& known) {
  const DisplayRect rect = nativeRect(display);
  const QString size = QStringLiteral(" (%1x%2)").arg(rect.width).arg(rect.height);
  const RenderingWindow* found = nullptr;
  for (const auto& w : known) {
    if (same_position(w, rect) && same_size(w, rect)) {
      found = &w;
      break;
    }
  }
  if (!found) {
    for (const auto& w : known) {
      if (same_position(w, rect) || same_size(w, rect)) {
        found = &w;
        break;
      }
    }
  }
  if (!found && display.name) {
    const QString lower = display.name->toLower();
    for (const auto& w : known) {
      if (QString::fromStdString(w.name).toLower() == lower ||
          QString::fromStdString(w.friendly_name).toLower() == lower) {
        found = &w;
        break;
      }
    }
  }
  if (found) {
    const QString friendly = QString::fromStdString(found->friendly_name);
    if (!friendly.trimmed().isEmpty()) return friendly + size;
  }
  const QString name = display.name.value_or(QStringLiteral("Display"));
  static const QRegularExpression numbered(QStringLiteral("DISPLAY(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
  if (const auto match = numbered.match(name); match.hasMatch()) {
    return QStringLiteral("Display ") + match.captured(1) + size;
  }
  QString base = name;
  base.remove(QStringLiteral("\\\\.\\"));
  base.replace(QStringLiteral("//"), QStringLiteral(" "));
  base.replace(QLatin1Char('/'), QLatin1Char(' '));
  base = base.trimmed();
  if (base.isEmpty()) base = QStringLiteral("Display");
  return base + size;
}

QString avatarLetter(const QString& text) {
  return text.isEmpty() ? QStringLiteral("A") : text.left(1).toUpper();
}

int avatarHue(const QString& letter) {
  const int code = letter.isEmpty() ? 'A' : letter.at(0).unicode();
  return (code * 37) % 360;
}

}  // namespace app::features::app_mover
