#pragma once
// Hands in engine terms: per hand one tracker entity and 26 joint entities whose Transform
// follows the tracked joint. Joint numbers are the runtime's joint indices.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/ecs/world.h"

namespace xr_layer {

enum class HandBone : std::uint8_t {
  Palm,
  Wrist,
  ThumbMetacarpal,
  ThumbProximal,
  ThumbDistal,
  ThumbTip,
  IndexMetacarpal,
  IndexProximal,
  IndexIntermediate,
  IndexDistal,
  IndexTip,
  MiddleMetacarpal,
  MiddleProximal,
  MiddleIntermediate,
  MiddleDistal,
  MiddleTip,
  RingMetacarpal,
  RingProximal,
  RingIntermediate,
  RingDistal,
  RingTip,
  LittleMetacarpal,
  LittleProximal,
  LittleIntermediate,
  LittleDistal,
  LittleTip,
};
inline constexpr std::size_t kHandBoneCount = 26;

/// The joint's radius in metres.
struct XrHandBoneRadius {
  float radius = 0.0f;
};
/// On a tracker entity: element i is the joint entity whose HandBone is i.
struct XrHandBoneEntities {
  std::array<engine::ecs::Entity, kHandBoneCount> joints;
};
/// Runtime hand = side + 1.
enum class HandSide : std::uint8_t { Left, Right };
struct LeftHand {};
struct RightHand {};

/// Creates the backend's tracker for a new tracker entity.
struct SpawnHandTrackerCommandExecutor {
  std::function<void(engine::ecs::World&, engine::ecs::Entity, HandSide)> execute;
};

/// Gives a joint entity its HandBone with what it always brings: location flags, radius, a
/// transform, visibility and XrTracker (each only when missing).
void insert_hand_bone(engine::ecs::World& world, engine::ecs::Entity entity, HandBone bone);

/// Spawns a tracker entity for `joints` and lets the installed executor make its tracker;
/// `bundle` then adds the caller's components. Returns the tracker entity, or none without an
/// executor (logged).
std::optional<engine::ecs::Entity> spawn_hand_tracker(
    engine::ecs::World& world, const XrHandBoneEntities& joints, HandSide side,
    const std::function<void(engine::ecs::World&, engine::ecs::Entity)>& bundle);

}  // namespace xr_layer
