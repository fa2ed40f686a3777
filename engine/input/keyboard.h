#pragma once
// Keyboard messages. The window backend writes them; a test or a remote source can write them too.

#include <cstdint>
#include <optional>

#include "engine/ecs/entity.h"
#include "engine/input/key_code.h"

namespace engine::input {

enum class ButtonState { Pressed, Released };

/// Bits of KeyboardInput::modifiers.
enum KeyModifier : std::uint8_t {
  ShiftModifier = 1,
  ControlModifier = 2,
  AltModifier = 4,
  SuperModifier = 8,
};

/// A physical key went down or up over a window (the placeholder entity when no window is known).
struct KeyboardInput {
  KeyCode key_code;
  ButtonState state = ButtonState::Pressed;
  /// The platform's auto-repeat of a held key; it does not press the key again.
  bool repeat = false;
  ecs::Entity window = ecs::Entity::placeholder();
  /// The modifier keys (KeyModifier bits) that were down as the key went down or up, where the
  /// platform says. The held keys may differ by the time the message is read (the platform
  /// releases them all when the window loses the keyboard), so this is what the key was typed
  /// with.
  std::optional<std::uint8_t> modifiers;
};

/// The app lost the keyboard: the releases of held keys will not arrive, so all count as released.
struct KeyboardFocusLost {};

}  // namespace engine::input
