// hot_key_system: what each HotKeyEvent does in the renderer.

#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "engine/window/window.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/common_kox/console.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/stage_plugins/hotkey/hotkey.h"

namespace xr_stage::stage_plugins::hotkey {
namespace {

using common_kox::data::HotKeyAction;
using engine::ecs::World;

std::string_view announcement(HotKeyAction action) {
  switch (action) {
    case HotKeyAction::BackToRiRidid:
      return "Hotkey: Back to AR space";
    case HotKeyAction::BringOrvelXrToMousePosition:
      return "Hotkey: Bring OrvelXR to mouse position";
    case HotKeyAction::ManageApps:
      return "Hotkey: Manage Apps";
    case HotKeyAction::MoveAllAppsToFocusedDisplay:
      return "Hotkey: Move all active apps to focused display";
    case HotKeyAction::Recenter:
      return "Hotkey: Recenter";
    case HotKeyAction::TogglePause3dof:
      return "Hotkey: Toggle 3DOF tracking";
  }
  return {};
}

void back_to_ar_space(World& world) {
  if (const auto centre = move_cursor_to_primary_window(world)) {
    common_kox::print_line(fmt::format("Center: {}, {}", centre->x, centre->y));
  }
}

void toggle_pause_3dof(World& world) {
  using GlassState = persistent_store::Persistent<ar_driver_utils::data::GlassStatePersistent>;
  auto* glass = world.get_resource_mut<GlassState>();
  if (!glass) return;
  glass->get_mut().pause_3dof = !glass->get().pause_3dof;
  (void)glass->persist();  // a failed write is logged by the store
}

}  // namespace

std::optional<glm::vec2> move_cursor_to_primary_window(World& world) {
  std::vector<engine::window::Window*> windows;
  for (auto [e, w] :
       world.query<engine::window::Window, engine::ecs::With<engine::window::PrimaryWindow>>()) {
    windows.push_back(&w);
  }
  if (windows.size() != 1) return std::nullopt;
  auto& window = *windows.front();
  const float scale = window.scale_factor();
  const glm::vec2 centre{static_cast<float>(window.resolution.physical_width()) / scale * 0.5f,
                         static_cast<float>(window.resolution.physical_height()) / scale * 0.5f};
  window.set_cursor_position(centre);
  window.focused = true;
  return centre;
}

void hot_key_system(World& world) {
  std::vector<HotKeyAction> actions;
  for (const auto& e : world.read_messages<data::HotKeyEvent>()) actions.push_back(e.action);
  for (const auto action : actions) {
    common_kox::print_line(announcement(action));
    switch (action) {
      case HotKeyAction::BackToRiRidid:
        back_to_ar_space(world);
        break;
      case HotKeyAction::ManageApps:
        world.write_message(
            ipc_messages::ClientMessage{ipc_messages::client_message::BringAppToCurrentDisplay{}});
        break;
      case HotKeyAction::TogglePause3dof:
        toggle_pause_3dof(world);
        break;
      case HotKeyAction::Recenter:  // recenter_screen reads the same message
      case HotKeyAction::BringOrvelXrToMousePosition:
      case HotKeyAction::MoveAllAppsToFocusedDisplay:
        break;
    }
  }
}

}  // namespace xr_stage::stage_plugins::hotkey
