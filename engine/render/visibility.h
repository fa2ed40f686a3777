#pragma once
// Whether an entity is drawn. Inherited follows the nearest ancestor that says Visible or Hidden;
// an entity without Visibility counts as Inherited, a root as visible.

#include <cstdint>

#include "engine/ecs/world.h"

namespace engine::render {

/// An entity's own say on being drawn.
enum class Visibility : std::uint8_t { Inherited, Visible, Hidden };

/// Walks up the hierarchy as described above.
bool is_visible(const ecs::World& world, ecs::Entity e);

}  // namespace engine::render
