#pragma once

#include <glm/vec2.hpp>

namespace engine::window {

/// Moves the pointer to `at` (pixels from the top-left of `window`) on GLFW's X display. GLFW
/// drops a warp asked for a window that does not hold the keyboard focus; this one is not.
void warp_x11_pointer(unsigned long window, glm::dvec2 at);

}  // namespace engine::window
