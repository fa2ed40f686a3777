#pragma once
// Pointer input on monitor and window panels: a press marks the grabbed panel; a click moves
// the desktop pointer onto a monitor's pixel, or clicks into a captured window and takes the
// cursor lock, drawn as a light-blue frame, a hint banner and an arrow cursor on the panel.

#include "engine/ecs/commands.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// Attaches the press and click observers to a panel as it is spawned.
void observe_panel_pointer(engine::ecs::EntityCommands& panel);

/// The 64 × 64 RGBA arrow cursor; its tip is pixel (6, 6).
engine::render::Image draw_arrow_cursor();

/// The 768 × 96 RGBA banner that tells the user Esc ends the lock.
engine::render::Image draw_lock_hint();

/// A square of `side` in the plane z = 0 whose origin is the arrow image's tip.
engine::mesh::Mesh cursor_quad_mesh(float side);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
