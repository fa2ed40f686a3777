#pragma once
// The Displays section: live edits of the panels (corner radius of all or one, curvature,
// position, rotation), display control, monitor sync and the recenter hints.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/ecs/world.h"
#include "engine/input/key_code.h"

namespace xr_stage::controller_ui {

/// Shown for a panel whose material is not found.
inline constexpr float kDefaultCornerRadius = 0.015f;

/// The all-displays value: the mean of the radii of found materials (none: the default).
float average_corner_radius(std::span<const std::optional<float>> radii);

/// "🔄 Press KEYS to recenter the displays", or none without a Recenter binding.
std::optional<std::string> recenter_hint(
    const std::optional<std::vector<engine::input::KeyCode>>& recenter_keys);

/// Writes the radius and the panel's aspect into its material and marks it changed; a panel
/// without a material found is skipped.
void set_corner_radius(engine::ecs::World& world, engine::ecs::Entity panel, float radius);

void show_displays_tab(engine::ecs::World& world);

}  // namespace xr_stage::controller_ui
