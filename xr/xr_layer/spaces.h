#pragma once
// Tracked spaces in engine terms: an entity with an XrSpace has its Transform (and, when it
// carries XrVelocity, its velocity) refreshed once a frame from the runtime. The handle values
// never own their space.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/ecs/world.h"

namespace xr_layer {

/// A raw runtime space handle on an entity; a plain copyable value.
struct XrSpace {
  std::uint64_t handle = 0;
  friend bool operator==(const XrSpace&, const XrSpace&) = default;
};
/// The base an entity's XrSpace is located against (else the primary reference space).
struct XrReferenceSpace {
  XrSpace space;
};
/// Metres per second and radians per second.
struct XrVelocity {
  glm::vec3 linear{0.0f};
  glm::vec3 angular{0.0f};
};
struct XrSpaceLocationFlags {
  bool position_tracked = false;
  bool rotation_tracked = false;
};
struct XrSpaceVelocityFlags {
  bool linear_valid = false;
  bool angular_valid = false;
};
/// Asks the backend to destroy a space for real.
struct XrDestroySpace {
  XrSpace space;
};

/// The name PreUpdate's space-locating systems carry, for ordering against them.
inline constexpr const char* kXrSpaceSyncSet = "xr_space_sync";

/// Gives an entity its XrSpace with what it always brings: location flags, a transform,
/// visibility and XrTracker (each only when missing).
void insert_xr_space(engine::ecs::World& world, engine::ecs::Entity entity, XrSpace space);
/// Gives an entity XrVelocity with its velocity flags (when missing).
void insert_xr_velocity(engine::ecs::World& world, engine::ecs::Entity entity);

}  // namespace xr_layer
