#pragma once
// Mouse messages and the per-frame sums of motion and scrolling.

#include <glm/glm.hpp>

#include "engine/ecs/entity.h"
#include "engine/input/key_code.h"
#include "engine/input/keyboard.h"

namespace engine::input {

struct MouseButtonInput {
  MouseButton button;
  ButtonState state = ButtonState::Pressed;
  ecs::Entity window = ecs::Entity::placeholder();
};

/// Relative motion of the mouse in physical pixels, y down; also while the cursor is locked.
struct MouseMotion {
  glm::vec2 delta{0.0f};
};

/// Wheels and touchpads scroll in lines (notches) or pixels.
enum class MouseScrollUnit { Line, Pixel };

/// One scroll step; positive y scrolls up (away from the user), positive x to the right.
struct MouseWheel {
  MouseScrollUnit unit = MouseScrollUnit::Line;
  float x = 0.0f;
  float y = 0.0f;
  ecs::Entity window = ecs::Entity::placeholder();
};

/// Pixels a line counts when line and pixel scrolling meet in one frame.
inline constexpr float pixels_per_line = 16.0f;

/// All MouseMotion of this frame added up.
struct AccumulatedMouseMotion {
  glm::vec2 delta{0.0f};
};

/// All MouseWheel of this frame added up; in pixels when any step of the frame was in pixels.
struct AccumulatedMouseScroll {
  MouseScrollUnit unit = MouseScrollUnit::Line;
  glm::vec2 delta{0.0f};
};

/// A touchpad pinch: positive zooms in.
struct PinchGesture {
  float delta = 0.0f;
};

}  // namespace engine::input
