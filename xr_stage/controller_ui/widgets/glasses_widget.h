#pragma once
// The Glasses section: the connected glasses' device settings (brightness, automatic film) and
// their tracking tuning.

#include <cstdint>
#include <optional>

#include "engine/ecs/world.h"

namespace xr_stage::controller_ui::widgets {

/// The brightness level a slider value asks for: rounded, clamped to 0..`max`; none when it is
/// the current level (nothing is sent then).
std::optional<std::uint8_t> brightness_to_send(float slider, std::uint8_t max,
                                               std::uint8_t current);

/// Draws the section; without glasses only the two texts that say so.
void glasses_widget(engine::ecs::World& world);

}  // namespace xr_stage::controller_ui::widgets
