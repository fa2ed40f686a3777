#include "xr_stage/input_simulation/input_simulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/input_injection.h"
#include "platform/keyboard_keys.h"
#include "shared/common_kox/numeric.h"

namespace xr_stage::input_simulation {
namespace {

using platform::InputEvent;
using platform::PointerButton;
namespace ev = sim_event;

SimulateError refused(std::string detail) {
  return SimulateError{platform::ErrorKind::NotSupported, std::move(detail)};
}
SimulateError failed(const platform::Error& error) { return SimulateError{error.kind, error.text}; }

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Pixels as 32-bit integers: NaN gives 0 and values beyond the range clamp to it.
std::int32_t truncated(double v) { return common_kox::saturating_cast<std::int32_t>(v); }
// Halves away from zero.
std::int32_t rounded(double v) { return common_kox::saturating_cast<std::int32_t>(std::round(v)); }

std::optional<PointerButton> pointer_button(SimButton button) {
  switch (button.kind) {
    case SimButton::Left:
      return PointerButton::Left;
    case SimButton::Right:
      return PointerButton::Right;
    case SimButton::Middle:
      return PointerButton::Middle;
    case SimButton::Unknown:
      if (button.number == 1) return PointerButton::Back;
      if (button.number == 2) return PointerButton::Forward;
      return std::nullopt;
  }
  return std::nullopt;
}

// X numbers the keys of its evdev keymap, the one X servers on Linux use, eight above evdev.
constexpr std::uint32_t kEvdevToXKeycode = 8;

// The set-1 scan codes 0x01 to 0x58 are the evdev codes of the same keys; the others are not.
constexpr std::uint32_t kLastEvdevScanCode = 0x58;

// A raw key as the desktop's input takes it: an X keycode as it stands; a Linux console
// (evdev) code, and a scan code where it is one, as the X keycode of that physical key; a
// Windows virtual-key code as the key it names.
tl::expected<InputEvent, SimulateError> raw_key_event(RawKey raw) {
  const auto no_key = [&] { return tl::unexpected(refused("no X key for " + raw_key_name(raw))); };
  InputEvent e;
  switch (raw.kind) {
    case RawKey::LinuxXorgKeycode:
      if (raw.code < 8 || raw.code > 255) return no_key();
      e.keycode = static_cast<std::uint8_t>(raw.code);
      return e;
    case RawKey::ScanCode:
    case RawKey::LinuxConsoleKeycode: {
      const bool unmapped = raw.kind == RawKey::ScanCode && raw.code > kLastEvdevScanCode;
      const auto key =
          raw.code == 0 || raw.code > 0xFFFF || unmapped
              ? std::nullopt
              : platform::physical_key_from_evdev(static_cast<std::uint16_t>(raw.code));
      if (!key || key->evdev + kEvdevToXKeycode > 255) return no_key();
      e.keycode = static_cast<std::uint8_t>(key->evdev + kEvdevToXKeycode);
      return e;
    }
    case RawKey::WinVirtualKeycode: {
      const SimKey named = virtual_key_to_key(raw.code);
      const auto keysym = named.is_named() ? key_to_keysym(named) : std::nullopt;
      if (!keysym) return no_key();
      e.keysym = *keysym;
      return e;
    }
    case RawKey::MacVirtualKeycode:
      break;
  }
  return no_key();
}

// The X keysym of a character: Latin-1 ones are their own, the others Unicode keysyms.
std::uint32_t keysym_of_character(char32_t c) {
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint32_t>(c);
  if (c < 0x100 || c > 0x10FFFF) return 0;
  return 0x0100'0000u | static_cast<std::uint32_t>(c);
}

tl::expected<InputEvent, SimulateError> key_event(SimKey key, bool press, char32_t text = 0) {
  tl::expected<InputEvent, SimulateError> e = InputEvent{};
  if (key.name() == SimKey::Raw) {
    e = raw_key_event(key.raw_key());
    if (e && e->keycode != 0) e->keysym = keysym_of_character(text);
  } else if (const auto keysym = key_to_keysym(key)) {
    e->keysym = *keysym;
  } else {
    return tl::unexpected(refused("no keysym for " + key_name(key)));
  }
  if (e) e->kind = press ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
  return e;
}

bool fits_16_bits(std::int64_t v) { return v >= -32768 && v <= 32767; }

tl::expected<std::shared_ptr<platform::InputInjector>, SimulateError> injector() {
  auto made = platform::input_injector();
  if (!made) return tl::unexpected(failed(made.error()));
  return *made;
}

tl::expected<void, SimulateError> send(const InputEvent& e) {
  auto inj = injector();
  if (!inj) return tl::unexpected(inj.error());
  if (auto sent = (*inj)->send(e); !sent) return tl::unexpected(failed(sent.error()));
  return {};
}

tl::expected<void, SimulateError> send_button(SimButton button, bool press) {
  const auto b = pointer_button(button);
  if (!b) return tl::unexpected(refused("unknown button"));
  InputEvent e;
  e.kind = press ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
  e.button = *b;
  return send(e);
}

tl::expected<void, SimulateError> send_move(double x, double y) {
  auto inj = injector();
  if (!inj) return tl::unexpected(inj.error());
  const auto desktop = (*inj)->virtual_desktop();
  if (!desktop) return tl::unexpected(failed(desktop.error()));
  if (desktop->width == 0 || desktop->height == 0) {
    return tl::unexpected(
        SimulateError{platform::ErrorKind::Failed, "the virtual desktop has no size"});
  }
  InputEvent e;
  e.kind = InputEvent::Kind::MoveTo;
  e.x = truncated(x);
  e.y = truncated(y);
  return send(e);
}

tl::expected<void, SimulateError> send_wheel(std::int64_t dx, std::int64_t dy) {
  if (!fits_16_bits(dx) || !fits_16_bits(dy)) {
    return tl::unexpected(refused("wheel amount beyond 16 bits"));
  }
  if (dx == 0 && dy == 0) return {};
  InputEvent e;
  e.kind = InputEvent::Kind::Wheel;
  e.wheel_x = dx * 120;
  e.wheel_y = dy * 120;
  return send(e);
}

// Callers pass notches or 120ths of a notch.
std::int64_t wheel_units(std::int64_t d) { return d > -120 && d < 120 ? d * 120 : d; }

InputEvent window_wheel(std::int64_t dx, std::int64_t dy) {
  InputEvent out;
  out.kind = InputEvent::Kind::Wheel;
  out.wheel_x = wheel_units(dx);
  out.wheel_y = wheel_units(dy);
  return out;
}

// The modifier keys a window post reports as held, each with the modifier it holds.
struct ModifierKey {
  SimKey::Name key;
  platform::ModifierMask mask;
};
constexpr std::array<ModifierKey, 7> kModifierKeys{{
    {SimKey::ShiftLeft, platform::ShiftHeld},
    {SimKey::ShiftRight, platform::ShiftHeld},
    {SimKey::ControlLeft, platform::ControlHeld},
    {SimKey::ControlRight, platform::ControlHeld},
    {SimKey::Alt, platform::AltHeld},
    {SimKey::MetaLeft, platform::SuperHeld},
    {SimKey::MetaRight, platform::SuperHeld},
}};

// The bit of `key` among kModifierKeys; 0 for any other key.
std::uint8_t modifier_key_bit(SimKey key) {
  for (std::size_t i = 0; i < kModifierKeys.size(); ++i) {
    if (kModifierKeys[i].key == key.name()) return static_cast<std::uint8_t>(1u << i);
  }
  return 0;
}

}  // namespace

tl::expected<void, SimulateError> simulate(const SimEvent& event) {
  return std::visit(Overloaded{
                        [](const ev::KeyPress& e) -> tl::expected<void, SimulateError> {
                          return key_event(e.key, true).and_then(send);
                        },
                        [](const ev::KeyRelease& e) -> tl::expected<void, SimulateError> {
                          return key_event(e.key, false).and_then(send);
                        },
                        [](const ev::ButtonPress& e) { return send_button(e.button, true); },
                        [](const ev::ButtonRelease& e) { return send_button(e.button, false); },
                        [](const ev::ButtonPressAt&) -> tl::expected<void, SimulateError> {
                          return tl::unexpected(refused("a desktop button event takes no point"));
                        },
                        [](const ev::ButtonReleaseAt&) -> tl::expected<void, SimulateError> {
                          return tl::unexpected(refused("a desktop button event takes no point"));
                        },
                        [](const ev::MouseMove& e) { return send_move(e.x, e.y); },
                        [](const ev::MouseMoveWithButtons& e) { return send_move(e.x, e.y); },
                        [](const ev::Wheel& e) { return send_wheel(e.delta_x, e.delta_y); },
                        [](const ev::WheelAt& e) { return send_wheel(e.delta_x, e.delta_y); },
                    },
                    event);
}

tl::expected<void, SimulateError> WindowInput::simulate_to_window(const SimEvent& event,
                                                                  std::uint64_t window) {
  auto remember = [&](double x, double y) {
    last_x_ = rounded(x);
    last_y_ = rounded(y);
  };
  auto held_flag = [&](SimButton b) -> bool* {
    switch (b.kind) {
      case SimButton::Left:
        return &left_;
      case SimButton::Right:
        return &right_;
      case SimButton::Middle:
        return &middle_;
      case SimButton::Unknown:
        return nullptr;
    }
    return nullptr;
  };

  // The platform event, with the remembered state as it was before this event.
  tl::expected<InputEvent, SimulateError> made = std::visit(
      Overloaded{
          [&](const ev::KeyPress& e) { return key_event(e.key, true, e.text); },
          [&](const ev::KeyRelease& e) { return key_event(e.key, false); },
          [&](const ev::ButtonPress&) -> tl::expected<InputEvent, SimulateError> {
            return tl::unexpected(refused("a window button event needs a point"));
          },
          [&](const ev::ButtonRelease&) -> tl::expected<InputEvent, SimulateError> {
            return tl::unexpected(refused("a window button event needs a point"));
          },
          [&](const ev::ButtonPressAt& e) -> tl::expected<InputEvent, SimulateError> {
            if (!held_flag(e.button)) return tl::unexpected(refused("unknown button"));
            remember(e.x, e.y);
            InputEvent out;
            out.kind = InputEvent::Kind::ButtonDown;
            out.button = *pointer_button(e.button);
            return out;
          },
          [&](const ev::ButtonReleaseAt& e) -> tl::expected<InputEvent, SimulateError> {
            bool* flag = held_flag(e.button);
            if (!flag) return tl::unexpected(refused("unknown button"));
            remember(e.x, e.y);
            *flag = false;  // the release reports the other two buttons
            InputEvent out;
            out.kind = InputEvent::Kind::ButtonUp;
            out.button = *pointer_button(e.button);
            return out;
          },
          [&](const ev::MouseMove& e) -> tl::expected<InputEvent, SimulateError> {
            remember(e.x, e.y);
            return InputEvent{};
          },
          [&](const ev::MouseMoveWithButtons& e) -> tl::expected<InputEvent, SimulateError> {
            left_ = e.left;
            right_ = e.right;
            middle_ = e.middle;
            remember(e.x, e.y);
            return InputEvent{};
          },
          [&](const ev::Wheel& e) -> tl::expected<InputEvent, SimulateError> {
            return window_wheel(e.delta_x, e.delta_y);
          },
          [&](const ev::WheelAt& e) -> tl::expected<InputEvent, SimulateError> {
            remember(e.x, e.y);
            return window_wheel(e.delta_x, e.delta_y);
          },
      },
      event);
  if (!made) return tl::unexpected(made.error());
  InputEvent e = *made;
  e.x = last_x_;
  e.y = last_y_;
  e.left_held = left_;
  e.right_held = right_;
  e.middle_held = middle_;
  const auto* typed = std::get_if<ev::KeyPress>(&event);
  e.modifiers = typed && typed->modifiers ? *typed->modifiers : modifiers();
  if (e.kind == InputEvent::Kind::Wheel && e.wheel_x == 0 && e.wheel_y == 0) return {};

  auto inj = injector();
  if (!inj) return tl::unexpected(inj.error());
  if (auto posted = (*inj)->post_to_window(window, e); !posted) {
    return tl::unexpected(failed(posted.error()));
  }
  // X reports what was held before the event; a press is held from now on.
  if (const auto* press = std::get_if<ev::ButtonPressAt>(&event)) *held_flag(press->button) = true;
  if (const auto* key = std::get_if<ev::KeyPress>(&event)) {
    modifier_keys_ |= modifier_key_bit(key->key);
    const bool known = std::find(raw_keys_.begin(), raw_keys_.end(), key->key) != raw_keys_.end();
    if (key->key.name() == SimKey::Raw && !known) raw_keys_.push_back(key->key);
  }
  if (const auto* key = std::get_if<ev::KeyRelease>(&event)) {
    modifier_keys_ &= static_cast<std::uint8_t>(~modifier_key_bit(key->key));
    std::erase(raw_keys_, key->key);
  }
  return {};
}

std::optional<platform::KeyRepeat> WindowInput::key_repeat(SimKey key) {
  const auto made = key.name() == SimKey::Raw ? raw_key_event(key.raw_key())
                                              : tl::expected<InputEvent, SimulateError>{};
  if (!made || made->keycode == 0) return std::nullopt;
  auto inj = injector();
  if (!inj) return std::nullopt;
  const auto repeat = (*inj)->key_repeat(made->keycode);
  return repeat ? *repeat : std::nullopt;
}

bool WindowInput::held_again(SimKey key) {
  const auto made = key.name() == SimKey::Raw ? raw_key_event(key.raw_key())
                                              : tl::expected<InputEvent, SimulateError>{};
  if (!made || made->keycode == 0) return false;
  auto inj = injector();
  return inj && (*inj)->held_again(made->keycode);
}

bool WindowInput::key_held(SimKey key) {
  const auto made = key.name() == SimKey::Raw ? raw_key_event(key.raw_key())
                                              : tl::expected<InputEvent, SimulateError>{};
  if (!made || made->keycode == 0) return false;
  auto inj = injector();
  if (!inj) return false;
  const auto held = (*inj)->key_held(made->keycode);
  return held && *held;
}

std::uint8_t WindowInput::modifiers() const {
  std::uint8_t mask = 0;
  for (std::size_t i = 0; i < kModifierKeys.size(); ++i) {
    if (modifier_keys_ & (1u << i)) mask |= kModifierKeys[i].mask;
  }
  return mask;
}

void WindowInput::release_held(std::uint64_t window) {
  const double x = last_x_;
  const double y = last_y_;
  for (const auto& [held, button] :
       {std::pair{left_, SimButton::Left}, std::pair{right_, SimButton::Right},
        std::pair{middle_, SimButton::Middle}}) {
    if (held) (void)simulate_to_window(ev::ButtonReleaseAt{button, x, y}, window);
  }
  for (std::size_t i = 0; i < kModifierKeys.size(); ++i) {
    if (modifier_keys_ & (1u << i)) {
      (void)simulate_to_window(ev::KeyRelease{kModifierKeys[i].key}, window);
    }
  }
  for (const SimKey key : std::vector<SimKey>(raw_keys_)) {
    (void)simulate_to_window(ev::KeyRelease{key}, window);
  }
  forget_held();
}

void WindowInput::forget_held() {
  left_ = right_ = middle_ = false;
  modifier_keys_ = 0;
  raw_keys_.clear();
}

}  // namespace xr_stage::input_simulation
