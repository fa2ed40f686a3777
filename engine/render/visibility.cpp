#include "engine/render/visibility.h"

namespace engine::render {

bool is_visible(const ecs::World& world, ecs::Entity e) {
  // Bounded by the entity count: a hierarchy has no cycles, but a broken one must not hang us.
  for (std::size_t steps = 0; steps <= world.entity_count(); ++steps) {
    if (const auto* v = world.get<Visibility>(e); v && *v != Visibility::Inherited) {
      return *v == Visibility::Visible;
    }
    const auto parent = world.parent_of(e);
    if (!parent) return true;
    e = *parent;
  }
  return true;
}

}  // namespace engine::render
