#include "xr_stage/windows_apps/ar_space_focus.h"

#include "engine/window/window.h"
#include "xr_stage/data/app_state.h"

namespace xr_stage::windows_apps {

void keep_ar_space_focus(engine::ecs::World& world) {
  world.resource_mut<ArSpaceFocusKept>().active = true;
}

void hold_ar_space_focus(engine::ecs::World& world) {
  if (!world.resource<ArSpaceFocusKept>().active) return;
  const auto* lock = world.get_resource<data::AppCursorLockState>();
  auto primary =
      world.query<engine::window::Window, engine::ecs::With<engine::window::PrimaryWindow>>()
          .single();
  const bool pointer_inside = primary && std::get<1>(*primary).physical_cursor_position.has_value();
  if ((lock && lock->active) || !primary || !pointer_inside) {
    world.resource_mut<ArSpaceFocusKept>().active = false;
    return;
  }
  engine::window::Window& window = std::get<1>(*primary);
  if (!window.focused) window.focused = true;  // the window layer asks the platform for it
}

}  // namespace xr_stage::windows_apps
