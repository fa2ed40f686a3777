#pragma once
// The Immersive Scene section: scale, position and rotation of each scene object, moved at once
// and stored under the object's name.

#include "engine/ecs/world.h"

namespace xr_stage::controller_ui {

/// One editor per scene object (cameras aside), in query order.
void immersive_scene_editor(engine::ecs::World& world);

}  // namespace xr_stage::controller_ui
