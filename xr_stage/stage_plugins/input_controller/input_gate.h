#pragma once
// The gates of the 3D input systems. The keyboard and the pointer are gated apart: the keys are
// held while the settings window's GUI or a focused web panel takes them, or while a window
// panel holds the cursor lock (its window gets every key); the pointer is held while the GUI
// is under it or uses it. A grabbed panel or a forced recenter opens both.

#include "engine/ecs/world.h"
#include "xr_stage/data/focused_webview.h"

namespace xr_stage::stage_plugins::input_controller {

using data::FocusedWebview;

/// True while the GUI or a focused web panel has the keyboard (not counting the cursor lock).
/// Every resource it reads may be absent.
bool should_block_input(engine::ecs::World& world);

/// True while the pointer belongs to the GUI.
bool should_block_pointer(engine::ecs::World& world);

/// True while a window panel holds the cursor lock: the keys are that window's.
bool keys_go_to_locked_window(const engine::ecs::World& world);

/// Run conditions: the keys, the pointer, either of them are the 3D input systems' this frame.
inline bool input_allowed(engine::ecs::World& world) {
  return !should_block_input(world) && !keys_go_to_locked_window(world);
}
inline bool pointer_allowed(engine::ecs::World& world) { return !should_block_pointer(world); }
inline bool keys_or_pointer_allowed(engine::ecs::World& world) {
  return input_allowed(world) || pointer_allowed(world);
}

}  // namespace xr_stage::stage_plugins::input_controller
