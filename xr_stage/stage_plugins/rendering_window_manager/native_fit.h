#pragma once
// The native-viewport fit: with glasses that track the head themselves, panels are scaled and
// centred from their baselines so that together they fill the renderer window's view.

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/app/app.h"
#include "engine/ecs/world.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// The primary window's physical size, when it has one with both sides above 0.
std::optional<std::pair<std::uint32_t, std::uint32_t>> primary_window_size(
    engine::ecs::World& world);

/// Fits every panel that has a baseline to a window of `width` × `height` pixels at `fov`
/// degrees, and puts a single camera at (0, 0, 5) looking towards -z.
void fit_fixed_display_to_viewport(engine::ecs::World& world, float fov, std::uint32_t width,
                                   std::uint32_t height);

/// Registers the fit-on-request observer.
void add_fit_observer(engine::app::App& app);
/// With `native`, adds the per-frame refit after a resize or a reset of the tracker.
void add_native_refit(engine::app::App& app, bool native);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
