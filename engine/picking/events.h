#pragma once
// Pointer events: triggers aimed at the entity under a pointer. Each starts at that entity and
// bubbles up through its parents, one observer run per entity, until an observer calls
// `trigger.propagate(false)`. `trigger.original_target()` is the entity that was hit.
//
//   commands.entity(panel).observe([](ecs::Trigger<Pointer<Click>> t, ecs::World& w) { ... });

#include <chrono>
#include <optional>

#include <glm/glm.hpp>

#include "engine/ecs/entity.h"
#include "engine/picking/pointer.h"

namespace engine::picking {

/// Where a pointer's ray met an entity.
struct HitData {
  /// The camera whose ray it was; the placeholder for a pointer with its own ray.
  ecs::Entity camera = ecs::Entity::placeholder();
  /// Distance along the ray from its origin, world units; a camera's ray starts on its near
  /// plane.
  float depth = 0.0f;
  std::optional<glm::vec3> position;
  std::optional<glm::vec3> normal;
  std::optional<glm::vec2> uv;
};

/// One pointer event of kind E.
template <class E>
struct Pointer {
  static constexpr bool bubbles = true;
  PointerId pointer_id;
  /// The pointer's place when the event was made (none for a ray pointer).
  std::optional<Location> pointer_location;
  E event;
};

/// The pointer came onto the entity.
struct Over {
  HitData hit;
};
/// The pointer left the entity; `hit` is where it last was on it.
struct Out {
  HitData hit;
};
/// A button went down over the entity.
struct Press {
  PointerButton button;
  HitData hit;
};
/// A button went up over the entity.
struct Release {
  PointerButton button;
  HitData hit;
};
/// Pressed and released over the same entity; `duration` is the time between.
struct Click {
  PointerButton button;
  HitData hit;
  std::chrono::nanoseconds duration{};
};
/// The pointer moved over the entity.
struct Move {
  HitData hit;
  glm::vec2 delta{0.0f};
};
/// The first move with a button held that went down over the entity.
struct DragStart {
  PointerButton button;
  HitData hit;
};
/// A move while dragging the entity: `delta` since the previous drag event, `distance` since the
/// press, logical pixels. The entity gets it wherever the pointer is.
struct Drag {
  PointerButton button;
  glm::vec2 distance{0.0f};
  glm::vec2 delta{0.0f};
};
/// The button of a drag went up.
struct DragEnd {
  PointerButton button;
  glm::vec2 distance{0.0f};
};
struct Scroll {
  input::MouseScrollUnit unit;
  float x = 0.0f;
  float y = 0.0f;
  HitData hit;
};

}  // namespace engine::picking
