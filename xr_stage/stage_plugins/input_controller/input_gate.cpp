#include "xr_stage/stage_plugins/input_controller/input_gate.h"

#include "engine/ecs/messages.h"
#include "engine/gui/gui.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/hotkey_event.h"

namespace xr_stage::stage_plugins::input_controller {
namespace {

// A pending forced recenter or a grabbed panel lets all input through.
bool gates_open(engine::ecs::World& world) {
  if (const auto* recenter = world.messages<data::ForceRecenterEvent>();
      recenter && !recenter->empty()) {
    return true;
  }
  const auto* state = world.get_resource<data::AppState>();
  return state && state->grabbed_panel;
}

}  // namespace

bool should_block_input(engine::ecs::World& world) {
  if (gates_open(world)) return false;
  if (const auto* gui = world.get_resource<engine::gui::GuiWantsInput>(); gui && gui->keyboard) {
    return true;
  }
  const auto* web = world.get_resource<FocusedWebview>();
  return web && web->panel.has_value();
}

bool should_block_pointer(engine::ecs::World& world) {
  if (gates_open(world)) return false;
  // The GUI's mouse flag covers hovering, the active item and open popups.
  const auto* gui = world.get_resource<engine::gui::GuiWantsInput>();
  return gui && gui->mouse;
}

bool keys_go_to_locked_window(const engine::ecs::World& world) {
  // The lock forwards only in the panel pointer mode.
  const auto* lock = world.get_resource<data::AppCursorLockState>();
  const auto* state = world.get_resource<data::AppState>();
  return lock && lock->active && state && state->pointer_mode == 1;
}

}  // namespace xr_stage::stage_plugins::input_controller
