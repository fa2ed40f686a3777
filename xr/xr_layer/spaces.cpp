#include "xr/xr_layer/spaces.h"

#include "xr/xr_layer/session.h"

namespace xr_layer {

void insert_xr_space(engine::ecs::World& world, engine::ecs::Entity entity, XrSpace space) {
  if (!world.has<XrSpaceLocationFlags>(entity)) world.insert(entity, XrSpaceLocationFlags{});
  insert_xr_tracker(world, entity);
  world.insert(entity, space);
}

void insert_xr_velocity(engine::ecs::World& world, engine::ecs::Entity entity) {
  if (!world.has<XrSpaceVelocityFlags>(entity)) world.insert(entity, XrSpaceVelocityFlags{});
  world.insert(entity, XrVelocity{});
}

}  // namespace xr_layer
