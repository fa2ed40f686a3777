#include "xr_stage/stage_plugins/openxr_controller/controller_interactions.h"

#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "platform/input_injection.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/numeric.h"
#include "xr/openxr_layer/resources.h"
#include "xr/xr_layer/session.h"
#include "xr_stage/data/pointer.h"
#include "xr_stage/data/ui_state.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/input_simulation/input_simulation.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_log.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/stage_plugins/rendering_window_manager/window_input_forwarding.h"

namespace xr_stage::stage_plugins::openxr_controller {

using engine::ecs::Entity;
using engine::ecs::World;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
namespace ev = input_simulation::sim_event;
using input_simulation::SimButton;

namespace {

constexpr float kPress = 0.55f;
constexpr float kStillDistance = 0.025f;
constexpr float kStillAngle = 0.025f;
constexpr float kStickDeadZone = 0.12f;
constexpr float kMoveDeadZone = 0.08f;
constexpr float kScrollFactor = 12.0f;
constexpr float kScrollInterval = 0.05f;
constexpr float kMoveSpeed = 3.0f;
constexpr float kTurnRate = 2.0f;

void report(const tl::expected<void, input_simulation::SimulateError>& r) {
  if (!r) common_kox::print_line("Error: SimulateError { " + r.error().detail + " }");
}

std::optional<glm::dvec2> cursor_position() {
  auto injector = platform::input_injector();
  if (!injector) return std::nullopt;
  auto p = (*injector)->pointer_position();
  if (!p) return std::nullopt;
  return glm::dvec2(p->x, p->y);
}

// Posts one event to a window after checking the handle still names a window.
bool post_to_window(World& world, std::uint64_t window, const input_simulation::SimEvent& e) {
  if (!rendering_window_manager::identify_window(window)) {
    common_kox::print_line("Error: SimulateError { the window is gone }");
    return false;
  }
  auto& input = world.init_resource<input_simulation::WindowInput>();
  const auto r = input.simulate_to_window(e, window);
  report(r);
  return r.has_value();
}

// A right click: at the laser's pixel on a window panel, else where the desktop pointer is.
void right_click(World& world, const XrControllerInteractionState& state) {
  if (const auto& w = state.hovered_window) {
    if (post_to_window(world, w->window, ev::ButtonPressAt{SimButton::Right, w->x, w->y})) {
      post_to_window(world, w->window, ev::ButtonReleaseAt{SimButton::Right, w->x, w->y});
    }
    return;
  }
  const auto r = input_simulation::simulate(ev::ButtonPress{SimButton::Right});
  report(r);
  if (r) report(input_simulation::simulate(ev::ButtonRelease{SimButton::Right}));
}

struct HandleHover {
  Entity handle;
  Entity window;
  HandleZone zone;
  float x;
  float t;
};

struct Hit {
  Entity panel;
  data::VideoRendererInfo info;
  glm::vec2 pixel;
  float t;
};

std::optional<HandleHover> hover_handle(World& world, glm::vec3 origin, glm::vec3 d) {
  std::optional<HandleHover> best;
  for (auto [e, h, g] : world.query<const WindowControlHandle, const GlobalTransform>()) {
    const glm::vec3 position = g.translation();
    const glm::vec3 n = glm::normalize(glm::vec3(g.matrix[2]));
    const float nd = glm::dot(n, d);
    if (std::abs(nd) < 1e-6f) continue;
    const float t = glm::dot(position - origin, n) / nd;
    if (t < 0.05f) continue;
    const glm::vec3 local = glm::inverse(glm::mat3(g.matrix)) * (origin + t * d - position);
    const auto zone = handle_zone_at(local.x, local.y);
    if (!zone) continue;
    if (!best || t < best->t) best = HandleHover{e, h.window, *zone, local.x, t};
  }
  return best;
}

std::optional<Hit> hit_panel(World& world, glm::vec3 origin, glm::vec3 d) {
  std::optional<Hit> best;
  const engine::render::Ray3d ray{origin, d};
  for (auto [e, g, info] : world.query<const GlobalTransform, const data::VideoRendererInfo>()) {
    const auto hit = data::intersect_panel(ray, g.matrix, info);
    if (!hit || (best && hit->t >= best->t)) continue;
    const float w = static_cast<float>(std::max(info.rendering_window.width, info.pixel_width));
    const float h = static_cast<float>(std::max(info.rendering_window.height, info.pixel_height));
    best = Hit{
        e, info, {std::clamp(hit->u, 0.0f, 1.0f) * w, std::clamp(hit->v, 0.0f, 1.0f) * h}, hit->t};
  }
  return best;
}

void highlight(World& world, const std::optional<HandleHover>& hover) {
  auto& materials = world.resource_mut<engine::assets::Assets<engine::render::StandardMaterial>>();
  (void)materials;
  for (auto [e, v, m] :
       world.query<const HandleVisualElement,
                   engine::render::MeshMaterial3d<engine::render::StandardMaterial>>()) {
    (void)e;
    const bool lit = hover && (v.zone == hover->zone || (v.zone == HandleZone::CurvatureKnob &&
                                                         hover->zone == HandleZone::Curvature));
    const auto& want = lit ? v.hover_material : v.normal_material;
    if (!(m.handle == want)) m.handle = want;
  }
}

void move_cursor(World& world, XrControllerInteractionState& state, const Hit& hit) {
  if (state.pressed_panel && world.is_alive(*state.pressed_panel) &&
      *state.pressed_panel != hit.panel) {
    return;
  }
  rendering_window_manager::send_pointer_to_windows_app(world, hit.info.rendering_window,
                                                        hit.pixel);
  if (auto p = cursor_position()) state.last_cursor_pos = p;
}

std::optional<Entity> tracking_root(World& world) {
  std::optional<Entity> root;
  int count = 0;
  for (auto [e] : world.query<engine::ecs::With<xr_layer::XrTrackingRoot>,
                              engine::ecs::Without<rendering_window_manager::GpuVideoRenderer>,
                              engine::ecs::Without<WindowControlHandle>,
                              engine::ecs::Without<XrControllerPointer>>()) {
    root = e;
    ++count;
  }
  return count == 1 ? root : std::nullopt;
}

void locomotion(World& world, const ControllerInputs& in, float active_trigger, glm::vec2 stick,
                float dt) {
  const auto root = tracking_root(world);
  if (!root) return;
  auto* t = world.get_mut<Transform>(*root);
  if (!t) return;
  glm::vec3 pivot = t->translation;
  glm::quat head = t->rotation;
  if (const auto* views = world.get_resource<openxr_layer::OxrViews>();
      views && !views->views.empty()) {
    const auto& v = views->views.front();
    pivot = t->translation + t->rotation * glm::vec3(v.position.x, v.position.y, v.position.z);
    head = t->rotation * glm::normalize(glm::quat(v.orientation.w, v.orientation.x, v.orientation.y,
                                                  v.orientation.z));
  }
  const bool turning =
      in.left_trigger > kPress || in.right_trigger > kPress || active_trigger > kPress;
  if (turning) {
    const glm::vec3 right = head * glm::vec3(1, 0, 0);
    auto turn = [&](glm::quat q) {
      t->translation = pivot + q * (t->translation - pivot);
      t->rotation = q * t->rotation;
    };
    if (std::abs(stick.x) > kMoveDeadZone)
      turn(glm::angleAxis(-kTurnRate * stick.x * dt, glm::vec3(0, 1, 0)));
    if (std::abs(stick.y) > kMoveDeadZone) turn(glm::angleAxis(kTurnRate * stick.y * dt, right));
    return;
  }
  t->translation +=
      kMoveSpeed * dt *
      (stick.x * (head * glm::vec3(1, 0, 0)) + stick.y * (head * glm::vec3(0, 0, -1)));
}

std::int64_t wheel_steps(float v) {
  return common_kox::saturating_cast<std::int64_t>(v * kScrollFactor);
}

}  // namespace

float delta_seconds(const World& world) {
  const auto* time = world.get_resource<engine::time::Time>();
  return time ? time->delta_secs() : 0.0f;
}

void update_controller_interactions(World& world) {
  if (!world.has_resource<OpenXrControllerActions>()) return;
  const ControllerInputs in = world.has_resource<ControllerInputs>()
                                  ? world.resource<ControllerInputs>()
                                  : ControllerInputs{};
  world.init_resource<input_simulation::WindowInput>();
  auto& state = world.init_resource<XrControllerInteractionState>();
  const auto* time = world.get_resource<engine::time::Time>();
  const float elapsed = time ? static_cast<float>(time->elapsed_secs()) : 0.0f;
  const float dt = delta_seconds(world);

  // 2. The physical mouse takes the cursor back when it moved by itself.
  if (auto p = cursor_position()) {
    if (state.last_cursor_pos && state.controller_owns_cursor) {
      const glm::dvec2 d = *p - *state.last_cursor_pos;
      if (d.x * d.x + d.y * d.y > 9.0) {
        state.controller_owns_cursor = false;
        state.last_aim_direction.reset();
        state.last_aim_origin.reset();
        controller_log()->debug("Physical mouse movement detected -> Mouse takes over cursor");
      }
    }
    state.last_cursor_pos = p;
  }
  // 3.–5. Buttons.
  if (in.primary_button && !state.primary_was_pressed) {
    state.controller_owns_cursor = true;
    auto& ui = world.init_resource<data::UiState>();
    ui.settings_open = !ui.settings_open;
  }
  state.primary_was_pressed = in.primary_button;
  if (in.secondary_button && !state.secondary_was_pressed) {
    state.controller_owns_cursor = true;
    right_click(world, state);
    controller_log()->info("Secondary button -> Right Click");
  }
  state.secondary_was_pressed = in.secondary_button;
  const bool grip = in.left_squeeze > kPress || in.right_squeeze > kPress;
  if (!grip) {
    state.grip_was_pressed = false;
  } else if (!state.grip_was_pressed) {
    state.grip_was_pressed = true;
    state.controller_owns_cursor = true;
    right_click(world, state);
    controller_log()->info("Side grip -> Right Click");
  }

  // 6. The active pointer: the right one when there is one.
  std::optional<std::pair<Entity, ControllerHand>> active;
  glm::mat4 pointer_world{1.0f};
  for (auto [e, p, g] : world.query<const XrControllerPointer, const GlobalTransform>()) {
    if (!active || (p.hand == ControllerHand::Right && active->second != ControllerHand::Right)) {
      active = {e, p.hand};
      pointer_world = g.matrix;
    }
  }
  if (!active) return;
  const glm::vec3 origin(pointer_world[3]);
  const glm::vec3 direction = glm::normalize(glm::vec3(pointer_world * glm::vec4(0, 0, -1, 0)));
  const float trigger =
      active->second == ControllerHand::Right ? in.right_trigger : in.left_trigger;

  // 7. Controller motion takes the cursor from a still mouse.
  if (!state.controller_owns_cursor && state.last_aim_origin && state.last_aim_direction) {
    const float angle =
        std::acos(std::clamp(glm::dot(direction, *state.last_aim_direction), -1.0f, 1.0f));
    const bool still = trigger <= kPress &&
                       glm::distance(origin, *state.last_aim_origin) <= kStillDistance &&
                       angle <= kStillAngle;
    if (!still) {
      state.controller_owns_cursor = true;
      state.last_aim_origin = origin;
      state.last_aim_direction = direction;
      controller_log()->debug("Controller motion/trigger detected -> Controller takes over cursor");
    }
  } else {
    state.last_aim_origin = origin;
    state.last_aim_direction = direction;
  }

  // 8.–10. What the laser meets.
  const auto hover = hover_handle(world, origin, direction);
  highlight(world, hover);
  const auto hit = hit_panel(world, origin, direction);
  state.hovered_window.reset();
  if (hit && hit->info.rendering_window.is_picked_window()) {
    state.hovered_window = WindowHit{hit->info.rendering_window.id, hit->pixel.x, hit->pixel.y};
  }
  if (state.pressed_panel && !world.is_alive(*state.pressed_panel)) state.pressed_panel.reset();

  // 11. The stick: the right one when deflected, else the left one.
  glm::vec2 stick{0.0f};
  const auto deflected = [](glm::vec2 s) {
    return std::abs(s.x) > kStickDeadZone || std::abs(s.y) > kStickDeadZone;
  };
  if (deflected(in.right_thumbstick)) {
    stick = in.right_thumbstick;
  } else if (deflected(in.left_thumbstick)) {
    stick = in.left_thumbstick;
  }
  // 12. Scroll on a panel.
  if (!hover && !state.active_action && hit && trigger <= kPress && deflected(stick) &&
      elapsed - state.last_scroll_time > kScrollInterval) {
    state.controller_owns_cursor = true;
    const std::int64_t dx = wheel_steps(stick.x), dy = wheel_steps(stick.y);
    if (dx != 0 || dy != 0) {
      if (state.hovered_window) {
        post_to_window(world, state.hovered_window->window,
                       ev::WheelAt{dx, dy, state.hovered_window->x, state.hovered_window->y});
      } else {
        report(input_simulation::simulate(ev::Wheel{dx, dy}));
      }
    }
    state.last_scroll_time = elapsed;
  }
  // 13. Locomotion when the laser points at nothing.
  if (!hover && !state.active_action && !hit && !state.controller_mouse_down &&
      (std::abs(stick.x) > kMoveDeadZone || std::abs(stick.y) > kMoveDeadZone)) {
    state.controller_owns_cursor = true;
    locomotion(world, in, trigger, stick, dt);
  }

  // 14. The trigger.
  const bool may_move = !state.active_action && !hover && hit && state.controller_owns_cursor;
  if (trigger <= kPress) {
    if (state.trigger_held) {
      state.trigger_held = false;
      if (!state.active_action) {
        if (state.controller_mouse_down) {
          if (const auto w = state.pressed_window) {
            post_to_window(world, w->window, ev::ButtonReleaseAt{SimButton::Left, w->x, w->y});
          } else {
            report(input_simulation::simulate(ev::ButtonRelease{SimButton::Left}));
          }
          state.controller_mouse_down = false;
          state.pressed_window.reset();
          controller_log()->info("Trigger release -> Mouse Up");
        }
      } else {
        state.active_action.reset();
        controller_log()->info("Handle action completed");
      }
    }
    if (may_move) move_cursor(world, state, *hit);
    return;
  }
  if (!state.trigger_held) {
    state.trigger_held = true;
    if (hover) {
      state.active_action = start_handle_action(world, hover->handle, hover->window, hover->zone,
                                                hover->x, active->first, active->second);
      return;
    }
    if (hit) {
      state.controller_owns_cursor = true;
      state.pressed_panel = hit->panel;
      rendering_window_manager::send_pointer_to_windows_app(world, hit->info.rendering_window,
                                                            hit->pixel);
      if (auto p = cursor_position()) state.last_cursor_pos = p;
      if (state.hovered_window) {
        state.pressed_window = state.hovered_window;
        const auto& w = *state.pressed_window;
        post_to_window(world, w.window, ev::ButtonPressAt{SimButton::Left, w.x, w.y});
      } else {
        report(input_simulation::simulate(ev::ButtonPress{SimButton::Left}));
      }
      state.controller_mouse_down = true;
      controller_log()->info("Trigger press on window {} -> Mouse Down", hit->panel.index);
    }
  }
  // Held: the drag follows the laser over the pressed panel.
  if (!state.active_action && !hover && hit && state.controller_owns_cursor &&
      state.controller_mouse_down) {
    move_cursor(world, state, *hit);
    if (state.pressed_window && state.pressed_panel == hit->panel && state.hovered_window) {
      state.pressed_window = state.hovered_window;
    }
  }
}

}  // namespace xr_stage::stage_plugins::openxr_controller
