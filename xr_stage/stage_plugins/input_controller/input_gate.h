#pragma once
// The gate of the 3D input systems: closed while the settings window or a focused web panel owns
// the input, open again while a panel is grabbed or a forced recenter waits.

#include "engine/ecs/world.h"
#include "xr_stage/data/focused_webview.h"

namespace xr_stage::stage_plugins::input_controller {

using data::FocusedWebview;

/// Run condition, used negated: true while the 3D input must wait. Every resource it reads may be
/// absent.
bool should_block_input(engine::ecs::World& world);

/// `should_block_input` negated, for run_if.
inline bool input_allowed(engine::ecs::World& world) { return !should_block_input(world); }

}  // namespace xr_stage::stage_plugins::input_controller
