#include "xr_stage/stage_plugins/input_controller/input_gate.h"

#include "engine/ecs/messages.h"
#include "engine/gui/gui.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/hotkey_event.h"

namespace xr_stage::stage_plugins::input_controller {

bool should_block_input(engine::ecs::World& world) {
  if (const auto* recenter = world.messages<data::ForceRecenterEvent>();
      recenter && !recenter->empty()) {
    return false;
  }
  if (const auto* state = world.get_resource<data::AppState>(); state && state->grabbed_panel) {
    return false;
  }
  // The GUI's mouse flag covers hovering, the active item and open popups.
  if (const auto* gui = world.get_resource<engine::gui::GuiWantsInput>();
      gui && (gui->mouse || gui->keyboard)) {
    return true;
  }
  const auto* web = world.get_resource<FocusedWebview>();
  return web && web->panel.has_value();
}

}  // namespace xr_stage::stage_plugins::input_controller
