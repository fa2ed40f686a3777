// listen: the desktop's keys and buttons through the platform's listener, as simulation events.

#include <algorithm>

#include <fmt/format.h>

#include "xr_stage/input_simulation/input_simulation.h"

namespace xr_stage::input_simulation {
namespace {

using platform::GlobalInputEvent;

// X numbers the wheel as buttons 4 to 7 and the extra buttons from 8 on.
constexpr std::uint32_t kFirstExtraButton = 8;

std::optional<SimEvent> button_event(std::uint32_t button, bool pressed) {
  auto of = [&](SimButton b) -> SimEvent {
    if (pressed) return sim_event::ButtonPress{b};
    return sim_event::ButtonRelease{b};
  };
  switch (button) {
    case 1:
      return of(SimButton::Left);
    case 2:
      return of(SimButton::Middle);
    case 3:
      return of(SimButton::Right);
    // A notch is a press and a release; the press alone is the turn.
    case 4:
      return pressed ? std::optional<SimEvent>(sim_event::Wheel{0, 1}) : std::nullopt;
    case 5:
      return pressed ? std::optional<SimEvent>(sim_event::Wheel{0, -1}) : std::nullopt;
    case 6:
      return pressed ? std::optional<SimEvent>(sim_event::Wheel{-1, 0}) : std::nullopt;
    case 7:
      return pressed ? std::optional<SimEvent>(sim_event::Wheel{1, 0}) : std::nullopt;
    default:
      break;
  }
  if (button < kFirstExtraButton) return std::nullopt;
  const auto number = std::min<std::uint32_t>(button - kFirstExtraButton + 1, 255);
  return of(SimButton(SimButton::Unknown, static_cast<std::uint8_t>(number)));
}

}  // namespace

std::string listen_error_text(const ListenError& error) {
  return fmt::format("{}({})",
                     error.kind == ListenError::KeyHookError ? "KeyHookError" : "MouseHookError",
                     error.code);
}

std::optional<ListenEvent> listen_event_of(const GlobalInputEvent& raw) {
  ListenEvent out;
  out.time = std::chrono::system_clock::now();
  switch (raw.kind) {
    case GlobalInputEvent::Kind::KeyDown:
    case GlobalInputEvent::Kind::KeyUp: {
      const SimKey key =
          keysym_to_key(raw.keysym).value_or(SimKey::raw({RawKey::LinuxXorgKeycode, raw.keycode}));
      if (raw.kind == GlobalInputEvent::Kind::KeyDown) {
        out.event = sim_event::KeyPress{key};
      } else {
        out.event = sim_event::KeyRelease{key};
      }
      out.platform_code = raw.keysym;
      out.position_code = raw.keycode;
      out.physical_key = key_code_of_physical_name(raw.key_name);
      return out;
    }
    case GlobalInputEvent::Kind::ButtonDown:
    case GlobalInputEvent::Kind::ButtonUp: {
      auto event = button_event(raw.button, raw.kind == GlobalInputEvent::Kind::ButtonDown);
      if (!event) return std::nullopt;
      out.event = *event;
      return out;
    }
  }
  return std::nullopt;
}

tl::expected<void, ListenError> listen(const std::function<void(const ListenEvent&)>& callback,
                                       const std::vector<int>& kinds, std::stop_token stop) {
  const bool keys = std::find(kinds.begin(), kinds.end(), kListenKeyboard) != kinds.end();
  const bool buttons = std::find(kinds.begin(), kinds.end(), kListenMouse) != kinds.end();
  const auto listener = platform::global_input_listener();
  auto listened = listener->listen(
      [&](const GlobalInputEvent& raw) {
        if (auto event = listen_event_of(raw)) callback(*event);
      },
      keys, buttons, std::move(stop));
  if (listened) return {};
  // One selection covers both kinds: a failure is the keyboard's when it was asked for.
  return tl::unexpected(ListenError{keys ? ListenError::KeyHookError : ListenError::MouseHookError,
                                    listened.error().code, listened.error().text});
}

}  // namespace xr_stage::input_simulation
