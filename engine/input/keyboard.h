#pragma once
// Keyboard messages. The window backend writes them; a test or a remote source can write them too.

#include "engine/ecs/entity.h"
#include "engine/input/key_code.h"

namespace engine::input {

enum class ButtonState { Pressed, Released };

/// A physical key went down or up over a window (the placeholder entity when no window is known).
struct KeyboardInput {
  KeyCode key_code;
  ButtonState state = ButtonState::Pressed;
  /// The platform's auto-repeat of a held key; it does not press the key again.
  bool repeat = false;
  ecs::Entity window = ecs::Entity::placeholder();
};

/// The app lost the keyboard: the releases of held keys will not arrive, so all count as released.
struct KeyboardFocusLost {};

}  // namespace engine::input
