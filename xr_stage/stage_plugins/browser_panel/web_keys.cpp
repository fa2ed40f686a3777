#include "xr_stage/stage_plugins/browser_panel/web_keys.h"

#include "platform/keyboard_keys.h"

namespace xr_stage::stage_plugins::browser_panel {

using engine::input::KeyCode;
using engine::input::NativeKeyCode;

std::optional<std::uint32_t> x11_keycode(KeyCode key) {
  // X numbers keys as evdev does, eight higher; an unnamed key from X keeps its own number.
  constexpr std::uint32_t kX11Offset = 8;
  if (key.code() == KeyCode::Unidentified) {
    if (key.native().kind == NativeKeyCode::Xkb) return key.native().code;
    return std::nullopt;
  }
  const auto found = platform::physical_key_from_name(engine::input::key_code_name(key.code()));
  if (!found || found->evdev == 0) return std::nullopt;
  return std::uint32_t{found->evdev} + kX11Offset;
}

void HeldModifiers::update(KeyCode key, bool pressed) {
  switch (key.code()) {
    case KeyCode::ShiftLeft:
      shift_left_ = pressed;
      break;
    case KeyCode::ShiftRight:
      shift_right_ = pressed;
      break;
    case KeyCode::ControlLeft:
      control_left_ = pressed;
      break;
    case KeyCode::ControlRight:
      control_right_ = pressed;
      break;
    case KeyCode::AltLeft:
      alt_left_ = pressed;
      break;
    case KeyCode::AltRight:
      alt_right_ = pressed;
      break;
    case KeyCode::SuperLeft:
      super_left_ = pressed;
      break;
    case KeyCode::SuperRight:
      super_right_ = pressed;
      break;
    default:
      break;
  }
}

platform::WebKeyModifiers HeldModifiers::now() const {
  return {shift_left_ || shift_right_, control_left_ || control_right_, alt_left_ || alt_right_,
          super_left_ || super_right_};
}

}  // namespace xr_stage::stage_plugins::browser_panel
