#include "app/services/renderer_window_pointer.h"

#include "platform/desktop_windows.h"
#include "platform/input_injection.h"

namespace app::services {

core::Result<void> move_pointer_into_window_of(std::int64_t pid) {
  if (pid <= 0) return core::fail(core::ErrorKind::NotFound, QStringLiteral("no renderer runs"));
  auto windows = platform::desktop_windows()->windows();
  if (!windows) return tl::unexpected(core::from_platform(windows.error()));
  std::optional<platform::WindowRect> best;
  for (const auto& w : *windows) {
    if (static_cast<std::int64_t>(w.process_id) != pid || !w.visible || w.minimized || !w.rect) {
      continue;
    }
    const auto area = [](const platform::WindowRect& r) {
      return std::int64_t{r.width} * r.height;
    };
    if (!best || area(*w.rect) > area(*best)) best = w.rect;
  }
  if (!best)
    return core::fail(core::ErrorKind::NotFound, QStringLiteral("the renderer shows no window"));
  auto injector = platform::input_injector();
  if (!injector) return tl::unexpected(core::from_platform(injector.error()));
  auto desktop = (*injector)->virtual_desktop();
  if (!desktop) return tl::unexpected(core::from_platform(desktop.error()));
  platform::InputEvent move;
  move.kind = platform::InputEvent::Kind::MoveTo;
  move.x = best->x + best->width / 2 - desktop->x;
  move.y = best->y + best->height / 2 - desktop->y;
  if (auto sent = (*injector)->send(move); !sent) {
    return tl::unexpected(core::from_platform(sent.error()));
  }
  return {};
}

}  // namespace app::services
