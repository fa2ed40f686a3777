#pragma once
// The contents of the settings window's section panel: the dispatch on the selected section and
// the sections drawn here (the controller sliders of Key Bindings, Advanced).

#include "engine/ecs/world.h"

namespace xr_stage::controller_ui {

/// Draws the section that `UiState::selected_tab` names into the current GUI region.
void draw_settings_tab(engine::ecs::World& world);

/// The immersive scene has an entity to edit (cameras do not count).
bool scene_has_entities(engine::ecs::World& world);

}  // namespace xr_stage::controller_ui
