#include "xr_stage/stage_plugins/rendering_window_manager/window_input_forwarding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/app/frame_demand.h"
#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/input/keyboard.h"
#include "engine/input/mouse.h"
#include "engine/transform/transform.h"
#include "engine/window/window.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/common_kox/numeric.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/global_hotkeys.h"
#include "xr_stage/data/pointer.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/input_simulation/input_simulation.h"
#include "xr_stage/stage_plugins/rendering_window_manager/log.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using common_kox::data::RenderingWindow;
using engine::ecs::Entity;
using engine::ecs::World;
using engine::input::ButtonState;
using engine::input::KeyCode;
using engine::input::MouseButton;
using input_simulation::SimButton;
using input_simulation::SimEvent;
using input_simulation::SimKey;
using input_simulation::WindowInput;
namespace ev = input_simulation::sim_event;

// The handle still names the window the lock was taken on: the same process, and the same
// class or title. Handles are reused, and a reused one must not receive the user's typing.
bool still_locked_window(const LockedWindow& locked, std::uint64_t handle) {
  if (handle != locked.handle) return false;
  const auto now = identify_window(handle);
  if (!now || now->process_id != locked.identity.process_id) return false;
  const bool same_class =
      !locked.identity.class_name.empty() && now->class_name == locked.identity.class_name;
  const bool same_title = !locked.identity.title.empty() && now->title == locked.identity.title;
  return same_class || same_title;
}

// One wheel axis in 120ths of a notch: a step under one line still turns a whole notch.
std::int64_t wheel_step(float v) {
  if (std::isnan(v)) return 0;
  const float a = std::fabs(v);
  if (a >= 1.0f) {
    return common_kox::saturating_cast<std::int64_t>(std::round(static_cast<double>(v) * 120.0));
  }
  if (a > 0.01f) return v > 0.0f ? 120 : -120;
  return 0;
}

std::optional<SimButton> sim_button(MouseButton b) {
  switch (b.kind()) {
    case MouseButton::Left:
      return SimButton::Left;
    case MouseButton::Right:
      return SimButton::Right;
    case MouseButton::Middle:
      return SimButton::Middle;
    default:
      return std::nullopt;
  }
}

// The modifier keys a key was typed with, as the desktop's injector names them.
std::optional<std::uint8_t> typed_with(const engine::input::KeyboardInput& k) {
  if (!k.modifiers) return std::nullopt;
  std::uint8_t mask = 0;
  for (const auto& [bit, held] : {std::pair{engine::input::ShiftModifier, platform::ShiftHeld},
                                  {engine::input::ControlModifier, platform::ControlHeld},
                                  {engine::input::AltModifier, platform::AltHeld},
                                  {engine::input::SuperModifier, platform::SuperHeld}}) {
    if (*k.modifiers & bit) mask |= held;
  }
  return mask;
}

// What the locked window gets this frame, in order: buttons, motion, wheel. A button bound as
// a hot key is the hot key's alone.
std::vector<SimEvent> frame_posts(World& world, data::AppCursorLockState& lock, glm::vec2 pixels,
                                  const std::vector<engine::input::MouseButtonInput>& buttons) {
  std::vector<SimEvent> posts;
  const glm::vec2 at = lock.cursor_position;
  for (const auto& m : buttons) {
    const auto b = sim_button(m.button);
    if (!b || is_hot_key_button(world, m.button)) continue;
    if (m.state == ButtonState::Pressed) {
      posts.push_back(ev::ButtonPressAt{*b, at.x, at.y});
    } else {
      posts.push_back(ev::ButtonReleaseAt{*b, at.x, at.y});
    }
  }
  if (const auto* motion = world.get_resource<engine::input::AccumulatedMouseMotion>();
      motion && motion->delta != glm::vec2(0.0f)) {
    auto& p = lock.cursor_position;
    p.x = std::clamp(p.x + motion->delta.x, 0.0f, pixels.x);
    p.y = std::clamp(p.y + motion->delta.y, 0.0f, pixels.y);
    const auto* held = world.get_resource<engine::input::ButtonInput<MouseButton>>();
    auto down = [&](MouseButton b) {
      return held && held->pressed(b) && !is_hot_key_button(world, b);
    };
    posts.push_back(ev::MouseMoveWithButtons{p.x, p.y, down(MouseButton::Left),
                                             down(MouseButton::Right), down(MouseButton::Middle)});
  }
  if (const auto* scroll = world.get_resource<engine::input::AccumulatedMouseScroll>()) {
    const glm::vec2 s = scroll->delta;
    if (std::fabs(s.y) > 0.01f || std::fabs(s.x) > 0.01f) {
      const glm::vec2 p = lock.cursor_position;
      posts.push_back(ev::WheelAt{wheel_step(s.x), wheel_step(s.y), p.x, p.y});
    }
  }
  return posts;
}

// The key as the window is to get it: the physical key the desktop names (X: its keycode), so
// that the window reads it through the user's own keyboard map; else the named key.
std::optional<SimKey> forwarded_key(const engine::input::KeyboardInput& k) {
  if (k.native_code >= 8 && k.native_code <= 255) {
    return SimKey::raw({input_simulation::RawKey::LinuxXorgKeycode, k.native_code});
  }
  return input_simulation::key_code_to_sim_key(k.key_code);
}

// Most repeats typed in one frame, after a stall.
constexpr int kMostRepeatsAtOnce = 100;

// The keys of the frame, after the repeats of the held key that fell due. The lock repeats the
// last key typed itself, at the desktop's rate and while the desktop holds it down: the
// desktop's own repeats of it are not typed (they come as presses too once the focus went to the
// window for a key and came back), nor is the press of a key that comes back to the renderer as
// it is left held (it comes back before the key's own release, however late the frame).
void key_posts(World& world, LockedWindow& locked,
               const std::vector<engine::input::KeyboardInput>& keys,
               std::vector<SimEvent>& posts) {
  const auto now = std::chrono::steady_clock::now();
  if (auto& r = locked.repeating) {
    const bool let_go = std::any_of(keys.begin(), keys.end(), [&](const auto& k) {
      return k.state == ButtonState::Released && !k.focus_release &&
             forwarded_key(k) == r->press.key;
    });
    if (let_go || (now >= r->next && !WindowInput::key_held(r->press.key))) r.reset();
    for (int n = 0; r && now >= r->next && n < kMostRepeatsAtOnce; ++n) {
      posts.push_back(r->press);
      r->next += r->repeat.interval;
    }
    if (r && now >= r->next) r->next = now + r->repeat.interval;
  }
  for (const auto& k : keys) {
    if (k.key_code == KeyCode(KeyCode::Escape) || k.focus_release) continue;
    const auto key = forwarded_key(k);
    if (!key) continue;
    auto& r = locked.repeating;
    auto& back = locked.coming_back;
    const auto coming_back = std::find(back.begin(), back.end(), *key);
    if (k.state == ButtonState::Released) {
      if (r && r->press.key == *key) r.reset();
      if (coming_back != back.end()) back.erase(coming_back);  // it did not come back
      posts.push_back(ev::KeyRelease{*key});
      continue;
    }
    if (coming_back != back.end()) {
      back.erase(coming_back);
      continue;
    }
    const bool repeating = r && r->press.key == *key &&
                           now + std::chrono::milliseconds(30) >= r->next - r->repeat.interval;
    if (k.repeat || repeating) continue;
    const ev::KeyPress press{*key, typed_with(k), k.text};
    posts.push_back(press);
    // As on the desktop, the last key pressed that repeats is the one that does.
    if (const auto repeat = WindowInput::key_repeat(*key)) {
      r = RepeatingKey{press, *repeat, now + repeat->delay};
    }
  }
  if (locked.repeating) engine::app::request_update_by(world, locked.repeating->next);
}

// Keeps the drawn cursor on the virtual cursor's pixel.
void move_cursor_marker(World& world, const data::AppCursorLockState& lock,
                        const data::VideoRendererInfo& info, glm::vec2 pixels) {
  if (!lock.cursor_entity) return;
  auto* t = world.get_mut<engine::transform::Transform>(*lock.cursor_entity);
  if (!t) return;
  const auto p = panel_point_transform(lock.cursor_position.x, lock.cursor_position.y, pixels.x,
                                       pixels.y, info.size.x, info.size.y, info.curvature);
  t->translation = p.translation;
  t->rotation = p.rotation;
}

// The keys reach the locked window through the primary window, and Escape ends the lock there:
// when another window took the keyboard focus itself (a Qt window does on a click), the primary
// window asks for it back.
void keep_keyboard_focus(World& world) {
  for (auto [e, window] :
       world.query<engine::window::Window, engine::ecs::With<engine::window::PrimaryWindow>>()) {
    if (!window.focused) window.focused = true;
  }
}

// Every frame: while a window panel holds the lock, its window gets the mouse and keyboard.
void forward_input_to_windows_app(World& world) {
  // Read every frame, so that a new lock starts with the input that follows it.
  std::vector<engine::input::KeyboardInput> keys;
  for (const auto& m : world.read_messages<engine::input::KeyboardInput>()) keys.push_back(m);
  std::vector<engine::input::MouseButtonInput> buttons;
  for (const auto& m : world.read_messages<engine::input::MouseButtonInput>()) buttons.push_back(m);

  const auto* state = world.get_resource<data::AppState>();
  auto* lock = world.get_resource_mut<data::AppCursorLockState>();
  if (!state || !lock || state->pointer_mode != 1 || !lock->active) return;
  keep_keyboard_focus(world);

  const auto* keyboard = world.get_resource<engine::input::ButtonInput<KeyCode>>();
  if (keyboard && keyboard->just_pressed(KeyCode::Escape)) {
    release_cursor_lock(world);  // the frame's keys, Escape among them, go nowhere
    return;
  }
  if (!lock->locked_panel) return;
  const auto* found = world.get<data::VideoRendererInfo>(*lock->locked_panel);
  if (!found) {
    release_cursor_lock(world);  // the panel went, and its frame and hint with it
    return;
  }
  const data::VideoRendererInfo info = *found;
  if (!info.rendering_window.is_picked_window()) return;
  const std::uint64_t target = info.rendering_window.id;
  const glm::vec2 pixels = data::panel_pixel_size(info);

  const glm::vec2 was = lock->cursor_position;
  auto posts = frame_posts(world, *lock, pixels, buttons);
  if (lock->cursor_position != was) move_cursor_marker(world, *lock, info, pixels);
  auto* locked = world.get_resource_mut<LockedWindow>();
  if (locked) key_posts(world, *locked, keys, posts);
  if (posts.empty()) return;
  if (!locked || !still_locked_window(*locked, target)) {
    log()->warn("the locked window {} has closed or changed; releasing the cursor lock", target);
    release_cursor_lock_with_popup(world, lock_lost_text);
    return;
  }
  auto& input = world.resource_mut<WindowInput>();
  for (const auto& post : posts) {
    auto sent = input.simulate_to_window(post, target);
    if (const auto* press = std::get_if<ev::KeyPress>(&post); press && sent) {
      if (WindowInput::held_again(press->key)) locked->coming_back.push_back(press->key);
    }
    if (sent) continue;
    const bool key =
        std::holds_alternative<ev::KeyPress>(post) || std::holds_alternative<ev::KeyRelease>(post);
    // The window is the one locked on (checked above): a key it cannot be given is dropped, and
    // the lock stays, so that no later key reaches the AR space's bindings.
    if (key) {
      log()->warn("a key for window {} was refused ({})", target, sent.error().detail);
      continue;
    }
    log()->warn("input to window {} refused ({}); releasing the cursor lock", target,
                sent.error().detail);
    release_cursor_lock_with_popup(world, lock_lost_text);
    return;
  }
}

}  // namespace

std::optional<platform::WindowIdentity> identify_window(std::uint64_t handle) {
  auto injector = platform::input_injector();
  if (!injector) return std::nullopt;
  auto identity = (*injector)->window_identity(handle);
  if (!identity) return std::nullopt;
  // A window that says nothing about itself cannot be told from a later one.
  if (identity->process_id == 0 && identity->class_name.empty() && identity->title.empty()) {
    return std::nullopt;
  }
  return *identity;
}

void send_pointer_to_windows_app(World& world, const RenderingWindow& window, glm::vec2 position) {
  if (window.window_type.is<common_kox::data::rendering_window_type::WebApp>()) return;
  if (window.is_picked_window()) {
    (void)world.resource_mut<WindowInput>().simulate_to_window(
        ev::MouseMove{static_cast<double>(position.x), static_cast<double>(position.y)}, window.id);
    return;
  }
  const auto monitors = common_kox::data::CommonMonitorHandler::get_rendering_windows();
  const auto monitor = std::find_if(monitors.begin(), monitors.end(),
                                    [&](const RenderingWindow& m) { return m.id == window.id; });
  if (monitor == monitors.end()) {
    log()->error("Monitor not found: {}", window.id);
    return;
  }
  log()->info("Screen Hit: x: {}, y: {}", position.x, position.y);
  double left = 0.0;
  double top = 0.0;
  if (auto injector = platform::input_injector()) {
    if (auto desktop = (*injector)->virtual_desktop()) {
      left = desktop->x;
      top = desktop->y;
    }
  }
  const double x = monitor->x + static_cast<double>(position.x) - left;
  const double y = monitor->y + static_cast<double>(position.y) - top;
  if (!input_simulation::simulate(ev::MouseMove{x, y})) {
    common_kox::print_line(fmt::format("Error: {}", input_simulation::simulate_error_text));
  }
}

void grab_primary_cursor(World& world, bool grabbed) {
  for (auto [e, window] :
       world.query<engine::window::Window, engine::ecs::With<engine::window::PrimaryWindow>>()) {
    window.cursor_options.grab_mode =
        grabbed ? engine::window::CursorGrabMode::Locked : engine::window::CursorGrabMode::None;
    window.cursor_options.visible = !grabbed;
  }
}

void release_cursor_lock(World& world) {
  auto* lock = world.get_resource_mut<data::AppCursorLockState>();
  if (!lock) return;
  lock->active = false;
  lock->locked_panel.reset();
  for (auto* marker : {&lock->hint_entity, &lock->frame_entity, &lock->cursor_entity}) {
    if (auto e = std::exchange(*marker, std::nullopt)) world.commands().entity(*e).despawn();
  }
  std::optional<glm::vec2> pointer_before;
  if (auto* locked = world.get_resource_mut<LockedWindow>()) {
    // Whatever the window was given to hold (a drag, Shift) is let go, so it does not stay
    // held there; a window that is gone or no longer the same one is told nothing.
    if (auto* input = world.get_resource_mut<WindowInput>()) {
      if (locked->handle != 0 && still_locked_window(*locked, locked->handle)) {
        input->release_held(locked->handle);
      } else {
        input->forget_held();
      }
    }
    pointer_before = locked->pointer_before;
    *locked = LockedWindow{};
  }
  grab_primary_cursor(world, false);
  // Back into the AR space where the lock began, not where delivering the click left it.
  if (pointer_before) {
    for (auto [e, window] :
         world.query<engine::window::Window, engine::ecs::With<engine::window::PrimaryWindow>>()) {
      window.set_cursor_position(*pointer_before);
    }
  }
}

bool is_hot_key_button(const World& world, MouseButton button) {
  const auto* bindings = world.get_resource<persistent_store::Persistent<data::GlobalHotKeys>>();
  if (!bindings) return false;
  std::optional<data::GlobalMouseButton> as_shortcut;
  switch (button.kind()) {
    case MouseButton::Left:
      as_shortcut = data::global_mouse_button::Left{};
      break;
    case MouseButton::Right:
      as_shortcut = data::global_mouse_button::Right{};
      break;
    case MouseButton::Middle:
      as_shortcut = data::global_mouse_button::Middle{};
      break;
    default:
      return false;
  }
  for (const auto& [action, shortcut] : bindings->get().mouse_shortcuts) {
    if (shortcut && *shortcut == *as_shortcut) return true;
  }
  return false;
}

void release_cursor_lock_with_popup(World& world, std::string_view text) {
  release_cursor_lock(world);
  world.commands().trigger(data::ShowPopupTrigger{std::string(text), data::PopupKind::Error});
}

void add_window_input_forwarding(engine::app::App& app) {
  app.world().init_resource<WindowInput>();
  app.world().init_resource<LockedWindow>();
  app.add_systems(engine::app::Update, forward_input_to_windows_app);
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
