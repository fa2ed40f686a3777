#pragma once
// Engine keys as the browser engine numbers them.

#include <cstdint>
#include <optional>

#include "engine/input/key_code.h"
#include "platform/browser_engine.h"

namespace xr_stage::stage_plugins::browser_panel {

/// The X keycode (evdev code + 8) of a key; none for a key that has none.
std::optional<std::uint32_t> x11_keycode(engine::input::KeyCode key);

/// Tracks the modifier keys held, key by key as they arrive.
class HeldModifiers {
 public:
  void update(engine::input::KeyCode key, bool pressed);
  platform::WebKeyModifiers now() const;
  void clear() { *this = {}; }

 private:
  bool shift_left_ = false, shift_right_ = false;
  bool control_left_ = false, control_right_ = false;
  bool alt_left_ = false, alt_right_ = false;
  bool super_left_ = false, super_right_ = false;
};

}  // namespace xr_stage::stage_plugins::browser_panel
