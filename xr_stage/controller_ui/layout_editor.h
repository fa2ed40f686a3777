#pragma once
// The display-layout controls of the Displays section: remove or copy one display, add one of a
// chosen size, remove all, re-lay the panels, and save the panels as a named layout.

#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs/world.h"
#include "shared/common_kox/data/rendering_window.h"
#include "xr_stage/data/ui_state.h"

namespace xr_stage::controller_ui {

struct PresetSize {
  std::string_view label;
  int width, height;
};
/// The size of a preset ("Custom" has 1920 × 1080).
PresetSize preset_size(data::DisplaySizePreset preset);
/// Picks a size; a new choice overwrites the typed width and height with its own.
void pick_display_size(data::UiState& ui, data::DisplaySizePreset preset);

/// A display side as typed: a decimal number without blanks around it. A side that is not a
/// finite number above 0 cannot be a display, and is refused too.
std::optional<float> parse_display_side(std::string_view text);

/// "➕ Add Display": the size typed, or the popup that says which side is wrong.
void add_display(engine::ecs::World& world);
/// Saves the current panels under `name` in the layout store (read again from disk first).
void save_display_layout(engine::ecs::World& world, const std::string& name);

/// The rows, drawn by the Displays section at their places.
void per_display_row(engine::ecs::World& world, const common_kox::data::RenderingWindow& window);
void size_and_action_rows(engine::ecs::World& world);
void layout_name_row(engine::ecs::World& world);
void layout_row(engine::ecs::World& world);

}  // namespace xr_stage::controller_ui
