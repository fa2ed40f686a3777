#pragma once
// The XR controllers as a second mouse: whichever of mouse and controller moved last owns the
// OS cursor; the trigger clicks and drags on the panel under the laser, the stick scrolls there
// or moves the user when the laser points at nothing, and handle zones start handle actions.
// Clicks and wheel turns on a window panel are posted to that window at the hit pixel, so they
// never land wherever the real pointer happens to be.

#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/ecs/world.h"
#include "xr_stage/stage_plugins/openxr_controller/window_handles.h"

namespace xr_stage::stage_plugins::openxr_controller {

/// A window panel's window and the pixel the laser last met on it.
struct WindowHit {
  std::uint64_t window = 0;
  double x = 0.0, y = 0.0;
};

struct XrControllerInteractionState {
  bool controller_owns_cursor = false;
  bool controller_mouse_down = false;
  std::optional<glm::dvec2> last_cursor_pos;
  std::optional<glm::vec3> last_aim_origin;
  std::optional<glm::vec3> last_aim_direction;
  bool primary_was_pressed = false;
  bool secondary_was_pressed = false;
  bool grip_was_pressed = false;
  bool trigger_held = false;
  std::optional<engine::ecs::Entity> pressed_panel;
  float last_scroll_time = 0.0f;
  std::optional<ActiveHandleAction> active_action;
  /// Where the left button went down when it went to a window (its release goes there too).
  std::optional<WindowHit> pressed_window;
  /// The window panel under the laser in the last frame, for the right clicks of the buttons.
  std::optional<WindowHit> hovered_window;
};

void update_controller_interactions(engine::ecs::World& world);

/// The frame's delta in seconds (0 without a clock).
float delta_seconds(const engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::openxr_controller
