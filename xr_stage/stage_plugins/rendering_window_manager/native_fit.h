#pragma once
// The native-viewport fit: with glasses that track the head themselves, panels are scaled and
// centred from their baselines so that together they fill the renderer window's view.

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/app/app.h"
#include "engine/ecs/world.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// Registers the fit-on-request observer.
void add_fit_observer(engine::app::App& app);
/// With `native`, adds the per-frame refit after a resize or a reset of the tracker.
void add_native_refit(engine::app::App& app, bool native);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
