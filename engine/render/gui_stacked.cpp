#include "engine/render/gui_stacked.h"

namespace engine::render {

bool is_gui_stacked(const ecs::World& world, ecs::Entity e) {
  // Bounded by the entity count, as a broken hierarchy must not hang us.
  for (std::size_t steps = 0; steps <= world.entity_count(); ++steps) {
    if (world.has<GuiStacked>(e)) return true;
    const auto parent = world.parent_of(e);
    if (!parent) return false;
    e = *parent;
  }
  return false;
}

}  // namespace engine::render
