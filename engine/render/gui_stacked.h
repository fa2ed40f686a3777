#pragma once
// 3D windows that stack with the immediate-mode GUI's windows. A camera's pass draws the scene's
// meshes, then the GUI windows that were open before the stacked meshes came (the PassHooks'
// `below_stacked` recorders), then the stacked meshes, the overlay and the other GUI windows:
// a panel opened in front of the camera shows above the windows opened before it, and below the
// ones opened after it, like one more window.

#include "engine/ecs/world.h"

namespace engine::render {

/// On the root of such a group of meshes (its descendants stack with it).
struct GuiStacked {};

/// Whether `e` or one of its ancestors is GuiStacked.
bool is_gui_stacked(const ecs::World& world, ecs::Entity e);

}  // namespace engine::render
