#pragma once
// Messages of WindowPlugin. Positions and sizes in logical pixels unless named physical.

#include <optional>

#include <glm/glm.hpp>

#include "engine/ecs/entity.h"

namespace engine::window {

/// The platform window of this entity exists now.
struct WindowCreated {
  ecs::Entity window;
};

/// The user asked to close the window (its close button, the window manager). With
/// `close_when_requested` the window closes at the end of the frame; otherwise it stays open.
struct WindowCloseRequested {
  ecs::Entity window;
};

/// The platform window is gone; the entity may be gone too.
struct WindowClosed {
  ecs::Entity window;
};

struct WindowResized {
  ecs::Entity window;
  float width = 0.0f;
  float height = 0.0f;
};

/// The window's top-left corner moved to this desktop position (physical pixels).
struct WindowMoved {
  ecs::Entity window;
  glm::ivec2 position{0};
};

struct WindowFocused {
  ecs::Entity window;
  bool focused = false;
};

struct WindowScaleFactorChanged {
  ecs::Entity window;
  double scale_factor = 1.0;
};

/// The cursor moved over a window; `delta` is none for the first position after it entered.
struct CursorMoved {
  ecs::Entity window;
  glm::vec2 position{0.0f};
  std::optional<glm::vec2> delta;
};

struct CursorEntered {
  ecs::Entity window;
};

struct CursorLeft {
  ecs::Entity window;
};

/// One character of typed text, for text fields (not for key bindings: use the key codes).
struct ReceivedCharacter {
  ecs::Entity window;
  char32_t character = 0;
};

}  // namespace engine::window
