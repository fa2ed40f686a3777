// run_input_controller: the camera mode (walk, remote pad, pinch, mouse look) and the panel mode
// (push, turn, scroll, drag along the cursor ray) of the keyboard and mouse controller.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/input/mouse.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "engine/window/window.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/glass_state_runtime.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/remote_camera_input.h"
#include "xr_stage/stage_plugins/input_controller/input_controller.h"
#include "xr_stage/stage_plugins/input_controller/input_gate.h"

namespace xr_stage::stage_plugins::input_controller {
namespace {

using engine::ecs::Entity;
using engine::ecs::World;
using engine::input::ButtonInput;
using engine::input::KeyCode;
using engine::input::MouseButton;
using engine::transform::Transform;
using Action = data::InputControllerAction;

constexpr float kRemoteMoveLifetime = 0.15f;  // seconds a move-pad direction keeps acting
constexpr float kPinchStep = 1.5f;            // world units per unit of pinch
constexpr float kPanelPushStep = 0.2f;        // world units per frame, or per scroll line
constexpr float kPixelScrollPerLine = 0.0625f;
constexpr float kMinDragDistance = 0.5f;
constexpr float kMaxDragDistance = 25.0f;
constexpr float kPanelMoveStep = 0.02f;      // world units per unit of mouse motion
constexpr float kPanelTurnStep = 0.004f;     // radians per unit of mouse motion
constexpr float kResyncMargin = 8.0f;        // logical pixels inside the window edges
constexpr float kResyncDistanceSq = 400.0f;  // squared logical pixels
constexpr float kStillVelocitySq = 1e-6f;
constexpr float kParallelCrossSq = 1e-4f;
constexpr float kPi = 3.14159265358979f;

const glm::vec3 kX{1.0f, 0.0f, 0.0f};
const glm::vec3 kY{0.0f, 1.0f, 0.0f};
const glm::vec3 kZ{0.0f, 0.0f, 1.0f};

glm::quat about(float angle, const glm::vec3& axis) { return glm::angleAxis(angle, axis); }

// Ctrl or Cmd with a letter is a shortcut (Ctrl+Shift+A opens the apps launcher), so the letter
// does not walk as well, unless the walk's own chord holds that modifier. A chord that was held
// in a frame that also saw such a modifier (down, held or up, in whatever order) stays a
// shortcut until its keys come up: the modifier may come up before the letter does.
using ShortcutChords = std::set<Action>;

bool walk_held(const data::KeyBindings& map, const ButtonInput<KeyCode>& keys, Action action,
               ShortcutChords& shortcuts) {
  if (!data::bindings_held(map, action, keys)) {
    shortcuts.erase(action);
    return false;
  }
  const auto chord = data::action_bindings(map, action);
  for (const KeyCode modifier :
       {KeyCode::ControlLeft, KeyCode::ControlRight, KeyCode::SuperLeft, KeyCode::SuperRight}) {
    if (data::held_in_frame(keys, modifier) &&
        std::find(chord->begin(), chord->end(), modifier) == chord->end()) {
      shortcuts.insert(action);
    }
  }
  return !shortcuts.count(action);
}

// One of −1, 0, +1 from a pair of opposite actions.
float axis(const data::KeyBindings& map, const ButtonInput<KeyCode>& keys, Action plus,
           Action minus, ShortcutChords& shortcuts) {
  const bool p = walk_held(map, keys, plus, shortcuts);
  const bool m = walk_held(map, keys, minus, shortcuts);
  return p == m ? 0.0f : (p ? 1.0f : -1.0f);
}

glm::vec3 movement_input_direction(const data::KeyBindings& map, const ButtonInput<KeyCode>& keys,
                                   ShortcutChords& shortcuts) {
  return {axis(map, keys, Action::Right, Action::Left, shortcuts),
          axis(map, keys, Action::Up, Action::Down, shortcuts),
          axis(map, keys, Action::Forward, Action::Back, shortcuts)};
}

void follow_input(InputControllableEntity& controlled, const glm::vec3& v, float speed) {
  if (v != glm::vec3(0.0f)) {
    controlled.velocity = glm::normalize(v) * speed;
    return;
  }
  controlled.velocity *= 1.0f - std::clamp(controlled.damping, 0.0f, 1.0f);
  if (glm::dot(controlled.velocity, controlled.velocity) < kStillVelocitySq) {
    controlled.velocity = glm::vec3(0.0f);
  }
}

// Everything the two modes read from the frame.
struct FrameInput {
  const data::InputController* settings = nullptr;
  const ButtonInput<KeyCode>* keys = nullptr;
  const ButtonInput<MouseButton>* buttons = nullptr;
  glm::vec2 motion{0.0f};
  engine::input::AccumulatedMouseScroll scroll;
  std::vector<float> pinches;
  float delta = 0.0f;
  float elapsed = 0.0f;
  glm::vec3 dir{0.0f};

  bool moved() const { return motion.x != 0.0f || motion.y != 0.0f; }
  bool held(MouseButton b) const { return buttons && buttons->pressed(b); }
  bool released(MouseButton b) const { return buttons && buttons->just_released(b); }
  bool pressed_now(MouseButton b) const { return buttons && buttons->just_pressed(b); }
};

FrameInput read_frame(World& world, const data::InputController& settings,
                      const ButtonInput<KeyCode>& keys) {
  FrameInput in;
  in.settings = &settings;
  in.keys = &keys;
  in.buttons = world.get_resource<ButtonInput<MouseButton>>();
  if (const auto* m = world.get_resource<engine::input::AccumulatedMouseMotion>()) {
    in.motion = m->delta;
  }
  if (const auto* s = world.get_resource<engine::input::AccumulatedMouseScroll>()) in.scroll = *s;
  for (const auto& p : world.read_messages<engine::input::PinchGesture>()) {
    in.pinches.push_back(p.delta);
  }
  if (const auto* t = world.get_resource<engine::time::Time>()) {
    // The first frame after the loop slept has a long delta: a walk must not leap with it.
    in.delta = std::min(t->delta_secs(), 0.1f);
    in.elapsed = static_cast<float>(t->elapsed_secs());
  }
  in.dir = movement_input_direction(settings.key_bindings, keys, world.local<ShortcutChords>());
  return in;
}

float speed_of(const FrameInput& in) {
  return data::bindings_held(in.settings->key_bindings, Action::Run, *in.keys)
             ? in.settings->run_speed
             : in.settings->walk_speed;
}

glm::vec3 head_position(const data::GlassStateRuntime& glass) {
  return glass.six_dof_active ? glass.six_dof_position : glm::vec3(0.0f);
}

void camera_mode(World& world, Entity camera, const FrameInput& in) {
  auto* transform = world.get_mut<Transform>(camera);
  auto* controlled = world.get_mut<InputControllableEntity>(camera);
  const glm::quat c = transform->rotation;
  const glm::vec3 back = c * kZ;

  glm::vec3 v = in.dir;
  if (const auto* remote = world.get_resource<data::RemoteCameraInput>();
      remote && in.elapsed - remote->received_at <= kRemoteMoveLifetime) {
    v += remote->direction;
  }
  if (glm::dot(v, v) > 1.0f) v = glm::normalize(v);
  follow_input(*controlled, v, speed_of(in));

  // A positive pinch brings the camera forward.
  for (const float p : in.pinches) transform->translation += back * (-kPinchStep * p);

  auto* glass = world.get_resource_mut<data::GlassStateRuntime>();
  if (v != glm::vec3(0.0f)) {
    const glm::vec3& vel = controlled->velocity;
    // Up and Down follow the world's vertical; the other keys the camera's own axes.
    transform->translation += (c * kX * vel.x + kY * vel.y + c * -kZ * vel.z) * in.delta;
    if (glass) {
      glass->six_dof_origin = head_position(*glass);
      glass->base_translation = transform->translation;
    }
  }

  if (in.moved() && in.held(in.settings->mouse_key_grab_to_move)) {
    const float k = in.settings->sensitivity / 180.0f;
    // Yaw about the world's vertical, pitch about the camera's own x; pitch is not limited.
    transform->rotation =
        about(-in.motion.x * k, kY) * transform->rotation * about(-in.motion.y * k, kX);
    if (glass) {
      glass->reference_orientation = glass->imu_orientation;
      glass->base_rotation = transform->rotation;
    }
  }
}

// The primary window when there is exactly one.
const engine::window::Window* primary_window(World& world) {
  const engine::window::Window* found = nullptr;
  int count = 0;
  for (auto [e, w] : world.query<const engine::window::Window,
                                 engine::ecs::With<engine::window::PrimaryWindow>>()) {
    found = &w;
    ++count;
  }
  return count == 1 ? found : nullptr;
}

// The drag cursor falls back onto the real cursor when both are close and the real one is well
// inside the window, and otherwise keeps moving with raw motion past the screen's edges.
void resync_cursor(World& world, data::WindowHandleDragState& drag) {
  const auto* window = primary_window(world);
  if (!window) return;
  const auto c = window->cursor_position();
  if (!c) return;
  const bool inside = c->x > kResyncMargin && c->x < window->width() - kResyncMargin &&
                      c->y > kResyncMargin && c->y < window->height() - kResyncMargin;
  const glm::vec2 d = drag.pointer_position - *c;
  if (inside && glm::dot(d, d) < kResyncDistanceSq) drag.pointer_position = *c;
}

std::optional<engine::render::Ray3d> cursor_ray(World& world, Entity camera, glm::vec2 cursor) {
  const auto* transform = world.get<Transform>(camera);
  const auto* projection = world.get<engine::render::Projection>(camera);
  if (!transform || !projection) return std::nullopt;
  glm::vec2 size{0.0f};
  if (const auto* window = primary_window(world)) {
    size = {window->width(), window->height()};
  } else if (const auto* cam = world.get<engine::render::Camera>(camera); cam && cam->target_size) {
    size = glm::vec2(*cam->target_size);
  }
  return engine::render::viewport_to_world(*projection, transform->compute_matrix(), size, cursor);
}

// The panel faces back along the ray, upright as seen from the camera.
glm::quat facing_along(const glm::vec3& ray, const glm::quat& camera) {
  const glm::vec3 z = -ray;
  glm::vec3 x = glm::cross(camera * kY, z);
  if (glm::dot(x, x) < kParallelCrossSq) {
    x = camera * kX;
  } else {
    x = glm::normalize(x);
  }
  const glm::vec3 y = glm::cross(z, x);
  return glm::quat_cast(glm::mat3(x, y, z));
}

void panel_mode(World& world, Entity camera, Entity panel, const FrameInput& in) {
  const auto& s = *in.settings;
  const glm::quat c = world.get<Transform>(camera)->rotation;
  const glm::vec3 right = c * kX;
  const glm::vec3 up = c * kY;
  const glm::vec3 back = c * kZ;
  const bool move = in.held(s.mouse_key_grab_to_move);
  const bool turn = in.held(s.mouse_key_grab_to_rotate);

  // Kept for the panel, not applied to it.
  follow_input(*world.get_mut<InputControllableEntity>(panel), in.dir, speed_of(in));

  auto* t = world.get_mut<Transform>(panel);
  for (const float p : in.pinches) t->translation += back * (-kPinchStep * p);

  // Upside down relative to the camera, a turn to the right turns the other way.
  const float sign = glm::dot(t->rotation * kY, up) < 0.0f ? -1.0f : 1.0f;
  const float step = s.rotation_sensitivity;
  if (turn) {
    if (in.dir.x != 0.0f) t->rotation = t->rotation * about(in.dir.x * sign * step, kY);
    if (in.dir.z != 0.0f) t->rotation = t->rotation * about(-in.dir.z * step, kX);
    if (in.dir.y != 0.0f) t->rotation = t->rotation * about(-in.dir.y * step, kZ);
  } else if (in.dir.z != 0.0f) {
    t->translation += back * (kPanelPushStep * in.dir.z);
  }

  auto& state = world.resource_mut<data::AppState>();
  auto* drag = world.get_resource_mut<data::WindowHandleDragState>();
  if (drag && in.released(s.mouse_key_grab_to_move)) {
    drag->active = false;
    drag->entity.reset();
  }
  if (!in.held(s.mouse_key_grab_to_move) && !in.held(s.mouse_key_grab_to_rotate)) {
    // The grab ends; the rest of this frame still applies to the panel.
    state.grabbed_panel.reset();
    if (drag) {
      drag->active = false;
      drag->entity.reset();
    }
  }

  float scroll = in.scroll.delta.y;
  if (in.scroll.unit == engine::input::MouseScrollUnit::Pixel) scroll *= kPixelScrollPerLine;
  if (scroll != 0.0f) {
    if (drag && drag->active) {
      drag->distance =
          std::clamp(drag->distance + kPanelPushStep * scroll, kMinDragDistance, kMaxDragDistance);
    } else {
      t->translation += back * (kPanelPushStep * scroll);
    }
  }

  if (drag && drag->active && drag->entity == panel && in.held(s.mouse_key_grab_to_move)) {
    if (in.moved()) drag->pointer_position += in.motion;
    resync_cursor(world, *drag);
    if (const auto ray = cursor_ray(world, camera, drag->pointer_position)) {
      const glm::vec3 position = ray->origin + ray->direction * drag->distance;
      glm::quat orientation = facing_along(ray->direction, c);
      // A monitor panel carries a half turn about x; so must the pose that replaces its own.
      if (drag->is_rendering_window) orientation = orientation * about(kPi, kX);
      t = world.get_mut<Transform>(panel);
      t->rotation = orientation;
      t->translation = position - orientation * (t->scale * drag->local_offset);
      return;
    }
  }

  if (!in.moved()) return;
  t = world.get_mut<Transform>(panel);
  if (move)
    t->translation += right * (kPanelMoveStep * in.motion.x) - up * (kPanelMoveStep * in.motion.y);
  if (turn) {
    if (std::abs(in.motion.x) > std::abs(in.motion.y)) {
      t->rotation = t->rotation * about(sign * in.motion.x * kPanelTurnStep, kY);
    } else {
      t->rotation = t->rotation * about(in.motion.y * kPanelTurnStep, kX);
    }
  }
}

bool is_controllable(World& world, Entity e) {
  return world.has<Transform>(e) && world.has<InputControllableEntity>(e);
}

}  // namespace

void run_input_controller(World& world) {
  const auto* lock = world.get_resource<data::AppCursorLockState>();
  if (lock && lock->active) return;
  const auto* state = world.get_resource<data::AppState>();
  const auto* bindings = world.get_resource<persistent_store::Persistent<data::InputController>>();
  const auto* keys = world.get_resource<ButtonInput<KeyCode>>();
  if (!state || !state->camera_entity || !bindings || !keys) return;
  const Entity camera = *state->camera_entity;
  if (!world.has<engine::render::Camera>(camera) || !is_controllable(world, camera)) return;

  // Each side of the input may belong to someone else this frame (the GUI, a web panel).
  static const ButtonInput<KeyCode> no_keys;
  const bool keys_free = input_allowed(world);
  FrameInput in = read_frame(world, bindings->get(), keys_free ? *keys : no_keys);
  if (!pointer_allowed(world)) {
    in.buttons = nullptr;
    in.motion = glm::vec2(0.0f);
    in.scroll = {};
    in.pinches.clear();
  }
  // The motion of the frame in which a grab button went down came before the press: it brought
  // the pointer to where it pressed, so it neither turns the view nor moves the grabbed panel.
  const auto& s = bindings->get();
  if (in.pressed_now(s.mouse_key_grab_to_move) || in.pressed_now(s.mouse_key_grab_to_rotate)) {
    in.motion = glm::vec2(0.0f);
  }
  if (const auto grabbed = state->grabbed_panel) {
    if (!is_controllable(world, *grabbed) || world.has<engine::render::Camera>(*grabbed)) return;
    panel_mode(world, camera, *grabbed, in);
  } else {
    camera_mode(world, camera, in);
  }
}

}  // namespace xr_stage::stage_plugins::input_controller
