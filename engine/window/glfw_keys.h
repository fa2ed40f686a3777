#pragma once
// GLFW's key and button numbers in the engine's vocabulary. Internal to engine/window.

#include "engine/input/key_code.h"

namespace engine::window::detail {

/// A named key, or Unidentified carrying the X keycode (the scancode GLFW reports).
input::KeyCode key_from_glfw(int key, int scancode);
input::MouseButton button_from_glfw(int button);

}  // namespace engine::window::detail
