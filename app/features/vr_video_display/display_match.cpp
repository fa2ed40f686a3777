#include "app/features/vr_video_display/display_match.h"

namespace app::features::vr_video_display {
namespace {

QString size_text(long long width, long long height) {
  return QStringLiteral(" (%1\u00D7%2)").arg(width).arg(height);
}

}  // namespace

std::optional<DisplayRecord> display_for_window(const RenderingWindow& window,
                                                const std::vector<DisplayRecord>& displays,
                                                const std::optional<DisplayRecord>& primary) {
  for (const auto& display : displays) {
    const QPoint at = display.visible_position.value_or(QPoint(0, 0));
    if (at.x() == window.x && at.y() == window.y) return display;
  }
  for (const auto& display : displays) {
    if (display.size.width() == static_cast<long long>(window.width) &&
        display.size.height() == static_cast<long long>(window.height)) {
      return display;
    }
  }
  return primary;
}

QString monitorLabel(const RenderingWindow& window) {
  const QString name = window.friendly_name.empty() ? QStringLiteral("Display %1").arg(window.id)
                                                    : QString::fromStdString(window.friendly_name);
  return name + size_text(window.width, window.height);
}

QString displayLabel(const DisplayRecord& display, int index) {
  const QString name =
      display.name.isEmpty() ? QStringLiteral("Display %1").arg(index + 1) : display.name;
  return name + size_text(display.size.width(), display.size.height());
}

}  // namespace app::features::vr_video_display
