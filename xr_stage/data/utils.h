#pragma once
// Small run conditions shared by the renderer's plugins.

#include "engine/ecs/world.h"

namespace xr_stage::data {

/// True while the renderer's own 3D input handling is to pause: while a panel forwards input to
/// the captured application or the settings window holds the keyboard. Nothing takes the input
/// yet, so the AR space always owns the mouse.
inline bool should_block_input(engine::ecs::World&) { return false; }

}  // namespace xr_stage::data
