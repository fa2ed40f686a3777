#include "xr/xr_layer/hands.h"

#include "engine/ecs/log.h"
#include "xr/xr_layer/session.h"
#include "xr/xr_layer/spaces.h"

namespace xr_layer {

namespace {
std::shared_ptr<spdlog::logger> hands_log() {
  static const auto logger = engine::ecs::module_logger("xr_layer::hands");
  return logger;
}
}  // namespace

void insert_hand_bone(engine::ecs::World& world, engine::ecs::Entity entity, HandBone bone) {
  if (!world.has<XrSpaceLocationFlags>(entity)) world.insert(entity, XrSpaceLocationFlags{});
  if (!world.has<XrHandBoneRadius>(entity)) world.insert(entity, XrHandBoneRadius{});
  insert_xr_tracker(world, entity);
  world.insert(entity, bone);
}

std::optional<engine::ecs::Entity> spawn_hand_tracker(
    engine::ecs::World& world, const XrHandBoneEntities& joints, HandSide side,
    const std::function<void(engine::ecs::World&, engine::ecs::Entity)>& bundle) {
  auto* installed = world.get_resource_mut<SpawnHandTrackerCommandExecutor>();
  if (!installed) {
    hands_log()->warn("no SpawnHandTracker executor defined, skipping handtracker creation");
    return std::nullopt;
  }
  // Out of the world while it runs, so that it may use the world freely.
  SpawnHandTrackerCommandExecutor executor = std::move(*installed);
  world.remove_resource<SpawnHandTrackerCommandExecutor>();
  const auto tracker = world.spawn(joints);
  insert_xr_tracker(world, tracker);
  if (side == HandSide::Left) {
    world.insert(tracker, LeftHand{});
  } else {
    world.insert(tracker, RightHand{});
  }
  if (executor.execute) executor.execute(world, tracker, side);
  if (world.is_alive(tracker)) {
    world.insert(tracker, side);
    if (bundle) bundle(world, tracker);
  }
  world.insert_resource(std::move(executor));
  return tracker;
}

}  // namespace xr_layer
