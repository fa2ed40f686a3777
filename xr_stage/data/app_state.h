#pragma once
// Live state shared by the renderer's plugins: the grabbed panel and pointer mode, the cursor
// lock of a captured window, and the drag of a panel by its handle. None of it is saved.

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs/entity.h"

namespace xr_stage::data {

/// Live state of the AR space; inserted anew at every start.
struct AppState {
  /// The panel last pressed with the pointer, while `pointer_mode` is 1.
  std::optional<engine::ecs::Entity> grabbed_panel;
  /// Pressing, grabbing and forwarding input to panels act only while this is 1.
  std::uint8_t pointer_mode = 1;
  /// Screens exist but none is in view, and the user allows the hint; recomputed every frame.
  bool show_recenter_hint = false;
  /// Some screen lies in the camera's view; recomputed every frame.
  bool screens_in_view = false;
  /// The AR space's 3D camera, once the window set-up has made it.
  std::optional<engine::ecs::Entity> camera_entity;
  /// The window and camera set-up has been triggered; the monitor choice stops then.
  bool window_ready = false;
};

/// The cursor lock that a click on a captured window's panel takes. `active` holds exactly when
/// `locked_panel` and the three markers (children of the panel) are set.
struct AppCursorLockState {
  bool active = false;
  std::optional<engine::ecs::Entity> locked_panel;
  std::optional<engine::ecs::Entity> hint_entity;
  std::optional<engine::ecs::Entity> frame_entity;
  std::optional<engine::ecs::Entity> cursor_entity;
  /// The virtual cursor in pixels of the captured window: x right, y down, origin top-left.
  glm::vec2 cursor_position{0.0f};
};

/// A drag of an entity by its handle in progress.
struct WindowHandleDragState {
  std::optional<engine::ecs::Entity> entity;
  glm::vec2 pointer_position{0.0f};  // window position of the press
  float distance = 0.0f;             // from the camera along the pointer ray, world units
  glm::vec3 local_offset{0.0f};      // the grab point in the entity's own space
  bool active = false;
  /// The entity is a panel, which carries a half turn about x.
  bool is_rendering_window = false;
};

}  // namespace xr_stage::data
