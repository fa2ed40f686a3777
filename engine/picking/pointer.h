#pragma once
// Pointers: the mouse, and any other source of a ray (an XR controller, a test). Each pointer is
// an entity with a PointerId; it points through a window position (PointerLocation), or along a
// world ray of its own (PointerRay). What a pointer does arrives as PointerInput messages: the
// mouse's are made from the window messages, others are written by whoever drives the pointer.

#include <cstdint>
#include <optional>
#include <variant>

#include <glm/glm.hpp>

#include "engine/ecs/entity.h"
#include "engine/input/mouse.h"
#include "engine/render/camera.h"

namespace engine::picking {

/// Names a pointer.
struct PointerId {
  enum class Kind { Mouse, Touch, Custom };
  Kind kind = Kind::Mouse;
  std::uint64_t id = 0;

  static constexpr PointerId mouse() { return {}; }
  static constexpr PointerId touch(std::uint64_t n) { return {Kind::Touch, n}; }
  static constexpr PointerId custom(std::uint64_t n) { return {Kind::Custom, n}; }

  friend constexpr bool operator==(PointerId, PointerId) = default;
};

/// Where on a window a pointer is: logical pixels from the client area's top-left corner.
struct Location {
  ecs::Entity window = ecs::Entity::placeholder();
  glm::vec2 position{0.0f};
  friend bool operator==(const Location&, const Location&) = default;
};

/// The pointer's place on a window; none while it is on no window.
struct PointerLocation {
  std::optional<Location> location;
};

/// A pointer that casts this world ray instead of one through a camera.
struct PointerRay {
  render::Ray3d ray;
};

/// The buttons of a pointer; the mouse's left, right and middle buttons.
enum class PointerButton { Primary, Secondary, Middle };

namespace pointer_action {
struct Press {
  PointerButton button = PointerButton::Primary;
};
struct Release {
  PointerButton button = PointerButton::Primary;
};
/// Moved by `delta` logical pixels (a ray pointer moves with a zero delta).
struct Move {
  glm::vec2 delta{0.0f};
};
struct Scroll {
  input::MouseScrollUnit unit = input::MouseScrollUnit::Line;
  float x = 0.0f;
  float y = 0.0f;
};
}  // namespace pointer_action

using PointerAction = std::variant<pointer_action::Press, pointer_action::Release,
                                   pointer_action::Move, pointer_action::Scroll>;

/// Something a pointer did; the pointer's location is taken from its entity.
struct PointerInput {
  PointerId pointer;
  PointerAction action;
};

}  // namespace engine::picking
