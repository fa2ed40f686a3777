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
  /// The platform's own number of the physical key (X11: its keycode); 0 when it gives none.
  std::uint32_t native_code = 0;
  /// A release the platform made up as the window lost the keyboard: the key may still be down.
  bool focus_release = false;
  /// The character the key typed in this window, where the platform says; 0 for none (a dead
  /// key, a key that types nothing).
  char32_t text = 0;
};

/// The app lost the keyboard: the releases of held keys will not arrive, so all count as released.
struct KeyboardFocusLost {};

}  // namespace engine::input
