#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/app/frame_demand.h"
#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/events.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/time/time.h"
#include "shared/ipc_messages/client_message.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/stage_plugins/app_icons/chrome_icon.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_behaviour.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_label.h"
#include "xr_stage/stage_plugins/rendering_window_manager/log.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using engine::assets::Assets;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::mesh::Mesh;
using engine::picking::Pointer;
using engine::render::Color;
using engine::render::MeshMaterial3d;
using engine::render::StandardMaterial;
using engine::render::Visibility;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
namespace picking = engine::picking;

// Rebuilds the bar's pill in place and moves it to its height above the panel.
void shape_bar(World& world, Entity bar, const data::VideoRendererInfo& info, float expansion) {
  const auto m = chrome_bar_metrics(info.size, expansion);
  if (const auto* mesh = world.get<engine::mesh::Mesh3d>(bar)) {
    if (auto* meshes = world.get_resource_mut<Assets<Mesh>>()) {
      if (Mesh* target = meshes->get_mut(mesh->handle)) {
        *target = rounded_bar_mesh(m.width, m.height, info.curvature);
      }
    }
  }
  if (auto* t = world.get_mut<Transform>(bar)) t->translation.y = m.y;
}

// What a monitor or window panel's bar keeps the shared chrome state in.
struct PanelChrome : chrome_behaviour::ChromeKind<RenderingChromeBar, RenderingChromeButton,
                                                  RenderingChromeBarChild, RenderingMiniNotch> {
  static constexpr auto bar_panel = &Bar::panel;
  static constexpr auto target = &Bar::target_expansion;
  static constexpr auto linger = &Bar::hold_timer;
  static constexpr auto rest_look = &Bar::normal_material;
  static constexpr auto grab_look = &Bar::grab_material;
  static constexpr auto button_panel = &Button::panel;
  static constexpr auto hover_target = &Button::target_scale;
  static constexpr auto hover_scale = &Button::scale;

  static bool has_panel(const World& world, Entity panel) {
    return world.has<data::VideoRendererInfo>(panel);
  }
  static void shape_bar(World& world, Entity bar, Entity panel, float expansion) {
    const data::VideoRendererInfo info = *world.get<data::VideoRendererInfo>(panel);
    rendering_window_manager::shape_bar(world, bar, info, expansion);
  }
};

// Title and buttons wait on the curve at scale 0 until the bar grows.
Transform hidden_on_curve(glm::vec3 base, float width, float curvature) {
  Transform t = chrome_child_on_curve(base, width, curvature);
  t.scale = glm::vec3(0.0f);
  return t;
}

// Draws a label's text on a quad of its entity when the text machinery is there.
void add_label(World& world, Entity e, ChromeLabel label) {
  if (auto quad = chrome_label_quad(world, label)) {
    world.commands().entity(e).insert(
        engine::mesh::Mesh3d{quad->mesh},
        MeshMaterial3d<StandardMaterial>{chrome_material(world, Color::white(), quad->image)});
  }
  world.commands().entity(e).insert(std::move(label));
}

// ---- observers on the bar ----

// The point where the ray meets the plane through `b` that faces the ray's origin.
glm::vec3 grab_point_on_plane(const engine::render::Ray3d& ray, glm::vec3 b) {
  const glm::vec3 to_origin = ray.origin - b;
  const float len = glm::length(to_origin);
  if (!(len > 0.0f)) return b;
  const glm::vec3 normal = to_origin / len;
  const float denom = glm::dot(ray.direction, normal);
  if (std::fabs(denom) <= 1e-4f) return b;
  const float d = glm::dot(b - ray.origin, normal) / denom;
  return ray.origin + ray.direction * d;
}

std::optional<engine::render::Ray3d> press_ray(World& world, const Pointer<picking::Press>& press) {
  std::optional<engine::render::Ray3d> ray;
  bool first = true;
  for (auto [e, camera, transform, projection] :
       world.query<const engine::render::Camera, const Transform,
                   const engine::render::Projection>()) {
    if (!first) break;
    first = false;
    if (!press.pointer_location || !camera.target_size) break;
    // The camera's own transform stands for its global one: cameras are roots.
    ray = engine::render::viewport_to_world(projection, transform.compute_matrix(),
                                            glm::vec2(*camera.target_size),
                                            press.pointer_location->position);
  }
  return ray;
}

void on_rendering_chrome_bar_press(Trigger<Pointer<picking::Press>> t, World& world) {
  if (world.has<RenderingChromeButton>(t.original_target())) return;
  t.propagate(false);
  const Entity bar_entity = t.target();
  const auto* bar = world.get<RenderingChromeBar>(bar_entity);
  if (!bar) return;
  const Entity panel = bar->panel;
  auto* state = world.get_resource_mut<data::AppState>();
  if (!state || state->pointer_mode != 1) return;
  log()->info("Grabbed rendering window {} via top chrome bar", panel);
  state->grabbed_panel = panel;
  if (t->event.button != picking::PointerButton::Primary) return;

  auto* drag = world.get_resource_mut<data::WindowHandleDragState>();
  if (!drag) return;
  if (start_bar_drag(world, t.event(), bar_entity, panel, *drag)) drag->is_rendering_window = true;
}

// A click on the bar is the end of a grab, not a click into the captured window below it.
void on_rendering_chrome_bar_click(Trigger<Pointer<picking::Click>> t, World&) {
  t.propagate(false);
}

// ---- observers on the buttons ----

// A press on a button never reaches the bar, so it grabs nothing.
void on_rendering_chrome_btn_press(Trigger<Pointer<picking::Press>> t, World&) {
  t.propagate(false);
}

void close_panel(World& world, Entity panel) {
  log()->info("Rendering window close requested for {}", panel);
  if (auto* state = world.get_resource_mut<data::AppState>();
      state && state->grabbed_panel == panel) {
    state->grabbed_panel.reset();
  }
  const auto* info = world.get<data::VideoRendererInfo>(panel);
  if (!info) return;
  world.write_message(ipc_messages::ClientMessage{
      ipc_messages::client_message::RemoveDisplay{info->rendering_window}});
  world.commands().trigger(data::DeactivateMonitorTrigger{info->rendering_window});
}

void step_panel_curvature(World& world, Entity panel) {
  auto* info = world.get_mut<data::VideoRendererInfo>(panel);
  if (!info) return;
  info->curvature = next_chrome_curvature(info->curvature);
  rebuild_panel_mesh(world, *info);
  log()->info("Cycled rendering window {} curvature to {:.2}", panel, info->curvature);
}

void on_rendering_chrome_btn_click(Trigger<Pointer<picking::Click>> t, World& world) {
  t.propagate(false);
  const auto* button =
      world.get<RenderingChromeButton>(chrome_behaviour::event_button<PanelChrome>(t, world));
  if (!button) return;
  const auto b = *button;
  if (b.is_close) {
    close_panel(world, b.panel);
  } else {
    step_panel_curvature(world, b.panel);
  }
}

// ---- systems ----

// Follows a panel's new size or curvature with its bar, title and buttons.
void update_rendering_chrome_bar_curvature(World& world) {
  std::vector<std::pair<Entity, data::VideoRendererInfo>> panels;
  for (auto [e, info] :
       world
           .query<const data::VideoRendererInfo, engine::ecs::Changed<data::VideoRendererInfo>>()) {
    panels.push_back({e, info});
  }
  for (const auto& [panel, info] : panels) {
    std::vector<std::pair<Entity, float>> bars;
    for (auto [e, bar] : world.query<const RenderingChromeBar>()) {
      if (bar.panel == panel) bars.push_back({e, bar.expansion});
    }
    for (const auto& [bar, expansion] : bars)
      shape_bar(world, bar, info, std::clamp(expansion, 0.0f, 1.0f));
    const float s = chrome_scale(info.size.x);
    const float w = info.size.x;
    for (auto [e, child, transform] : world.query<RenderingChromeBarChild, Transform>()) {
      if (child.panel != panel) continue;
      const float offset = child.offset_factor * s;
      child.base_position.x = child.anchor == ChromeAnchor::Left     ? offset - w / 2
                              : child.anchor == ChromeAnchor::Center ? offset
                                                                     : w / 2 - offset;
      const Transform placed = chrome_child_on_curve(child.base_position, w, info.curvature);
      transform.translation = placed.translation;
      transform.rotation = placed.rotation;
    }
  }
}

}  // namespace

bool start_bar_drag(World& world, const Pointer<picking::Press>& press, Entity bar, Entity held,
                    data::WindowHandleDragState& drag) {
  const auto ray = press_ray(world, press);
  const auto* held_global = world.get<GlobalTransform>(held);
  if (!ray || !held_global) return false;
  glm::vec3 grab;
  if (press.event.hit.position) {
    grab = *press.event.hit.position;
  } else if (const auto* bar_global = world.get<GlobalTransform>(bar)) {
    grab = grab_point_on_plane(*ray, bar_global->translation());
  } else {
    grab = held_global->translation();
  }
  drag.entity = held;
  drag.pointer_position =
      press.pointer_location ? press.pointer_location->position : glm::vec2(0.0f);
  drag.distance = std::max(glm::length(grab - ray->origin), 0.1f);
  drag.local_offset = glm::vec3(glm::inverse(held_global->matrix) * glm::vec4(grab, 1.0f));
  drag.active = true;
  drag.is_rendering_window = false;
  return true;
}

void add_chrome_label(World& world, Entity e, ChromeLabel label) {
  add_label(world, e, std::move(label));
}

float chrome_frame_seconds(const World& world) {
  return engine::time::easing_step_secs(world.get_resource<engine::time::Time>());
}

bool chrome_panel_grabbed(const World& world, Entity panel) {
  const auto* state = world.get_resource<data::AppState>();
  return state && state->grabbed_panel == panel;
}

engine::assets::Handle<StandardMaterial> chrome_material(
    World& world, Color color, engine::assets::Handle<engine::render::Image> texture) {
  StandardMaterial m;
  m.base_color = color;
  m.base_color_texture = std::move(texture);
  m.unlit = true;
  m.double_sided = true;
  m.alpha_mode = engine::render::AlphaMode::Blend;
  return world.resource_mut<Assets<StandardMaterial>>().add(m);
}

ChromeBarMetrics chrome_bar_metrics(glm::vec2 panel_size, float expansion) {
  return chrome_bar_metrics(panel_size, expansion, chrome_scale(panel_size.x));
}

ChromeBarMetrics chrome_bar_metrics(glm::vec2 panel_size, float expansion, float unit) {
  const float e = std::clamp(expansion, 0.0f, 1.0f);
  ChromeBarMetrics m;
  m.scale = unit;
  const float wide = 0.4f * panel_size.x;
  m.collapsed_width = std::isnan(wide) ? 0.24f * m.scale : std::min(wide, 0.24f * m.scale);
  m.width = (panel_size.x - m.collapsed_width) * e + m.collapsed_width;
  m.height = (0.072f * m.scale - 0.038f * m.scale) * e + 0.038f * m.scale;
  m.y = -(m.height * 0.5f + panel_size.y * 0.5f + 0.016f * m.scale);
  return m;
}

bool grow_chrome_bar(float& expansion, float& target, float& linger, bool held, float dt,
                     float elapsed) {
  if (held) {
    target = 1.0f;
    linger = kChromeLingerSeconds;
  } else {
    // The frame in which the linger runs out starts the collapse.
    if (linger > 0.0f) linger -= elapsed;
    target = linger > 0.0f ? 1.0f : 0.0f;
  }
  if (std::fabs(target - expansion) <= 1e-4f) return false;
  expansion += (target - expansion) * std::min(12.0f * dt, 1.0f);
  if (std::fabs(target - expansion) < 0.002f) expansion = target;
  return true;
}

bool step_chrome_bar(World& world, float& expansion, float& target, float& linger, bool held) {
  const auto* time = world.get_resource<engine::time::Time>();
  const float elapsed = time ? time->delta_secs() : 0.0f;
  const bool moving =
      grow_chrome_bar(expansion, target, linger, held, chrome_frame_seconds(world), elapsed);
  if (moving) {
    engine::app::request_next_frame(world);
  } else if (!held && linger > 0.0f) {
    engine::app::request_update_in_secs(world, linger);  // the collapse starts then
  }
  return moving;
}

float chrome_child_scale(float expansion, float hover_scale) {
  const float e = std::clamp(expansion, 0.0f, 1.0f);
  return e >= kChromeChildExpansion ? e * hover_scale : 0.0f;
}

Visibility chrome_child_visibility(float expansion) {
  return std::clamp(expansion, 0.0f, 1.0f) >= kChromeChildExpansion ? Visibility::Inherited
                                                                    : Visibility::Hidden;
}

Visibility chrome_notch_visibility(float expansion) {
  return std::clamp(expansion, 0.0f, 1.0f) < kChromeNotchExpansion ? Visibility::Inherited
                                                                   : Visibility::Hidden;
}

float ease_chrome_button(float scale, float target, float dt) {
  return scale + (target - scale) * std::min(14.0f * dt, 1.0f);
}

void set_chrome_material(World& world, Entity e,
                         const engine::assets::Handle<StandardMaterial>& material) {
  if (auto* m = world.get_mut<MeshMaterial3d<StandardMaterial>>(e)) m->handle = material;
}

void show_chrome_bar_hover(World& world, Entity bar, Entity panel,
                           const engine::assets::Handle<StandardMaterial>& look) {
  if (!chrome_panel_grabbed(world, panel)) set_chrome_material(world, bar, look);
}

std::optional<engine::assets::Handle<StandardMaterial>> chrome_grab_look(
    bool grabbed, const engine::assets::Handle<StandardMaterial>& worn,
    const engine::assets::Handle<StandardMaterial>& grab_look,
    const engine::assets::Handle<StandardMaterial>& rest_look) {
  const bool wears_grab = worn == grab_look;
  if (grabbed && !wears_grab) return grab_look;
  if (!grabbed && wears_grab) return rest_look;
  return std::nullopt;
}

float next_chrome_curvature(float c) {
  if (c < 0.15f) return 0.25f;
  if (c < 0.4f) return 0.5f;
  if (c < 0.65f) return 0.75f;
  return 0.0f;
}

Transform chrome_child_on_curve(glm::vec3 base, float width, float curvature) {
  const float k = std::clamp(curvature, 0.0f, 1.0f);
  Transform out = Transform::from_translation(base);
  if (k < 0.001f) return out;
  const float pi = std::numbers::pi_v<float>;
  const float r = width / (pi * k);
  const float u = std::clamp((base.x + width / 2) / width, 0.0f, 1.0f);
  const float phi = (u - 0.5f) * pi * k;
  out.translation = {(r - base.z) * std::sin(phi), base.y,
                     base.z * std::cos(phi) + (1 - std::cos(phi)) * r};
  out.rotation = glm::quat(std::cos(-phi / 2), 0.0f, std::sin(-phi / 2), 0.0f);
  return out;
}

void spawn_chrome_bar_parts(World& world, Entity bar, Entity panel,
                            const data::VideoRendererInfo& info) {
  const float w = info.size.x;
  const float c = std::clamp(info.curvature, 0.0f, 1.0f);
  const float s = chrome_scale(w);
  const float depth = 0.004f * s;
  auto commands = world.commands();
  commands.entity(bar)
      .observe(on_rendering_chrome_bar_press)
      .observe(chrome_behaviour::on_bar_release<PanelChrome>)
      .observe(chrome_behaviour::on_bar_over<PanelChrome>)
      .observe(chrome_behaviour::on_bar_out<PanelChrome>)
      .observe(on_rendering_chrome_bar_click);

  const Entity notch =
      commands
          .spawn(RenderingMiniNotch{}, Transform::from_xyz(0, 0, 0.003f * s), Visibility::Inherited,
                 engine::picking::Pickable::ignore(), engine::ecs::Parent(bar))
          .id();
  add_label(world, notch, {"...", 18.0f * s, Color::rgba(0.85f, 0.9f, 1.0f, 0.85f)});

  const RenderingChromeBarChild title_place{ChromeAnchor::Center, 0.0f, panel, {0, 0, depth}};
  const Entity title =
      commands
          .spawn(title_place, RenderingChromeTitleText{panel},
                 hidden_on_curve(title_place.base_position, w, c), Visibility::Hidden,
                 engine::picking::Pickable::ignore(), engine::ecs::Parent(bar))
          .id();
  add_label(world, title,
            {info.rendering_window.name, 13.0f * s, Color::rgba(0.92f, 0.94f, 0.98f, 1.0f)});

  auto& meshes = world.resource_mut<Assets<Mesh>>();
  const auto disc = meshes.add(engine::mesh::circle(0.024f * s, 32));
  const auto square = meshes.add(engine::mesh::rectangle(0.026f * s, 0.026f * s));
  struct ButtonLook {
    ChromeAnchor anchor;
    float x;
    bool is_close;
    Color color;
    app_icons::ChromeIcon icon;
  };
  const ButtonLook looks[] = {
      {ChromeAnchor::Left, 0.055f * s - w / 2, false, Color::rgba(0.18f, 0.22f, 0.32f, 0.9f),
       app_icons::ChromeIcon::Arc},
      {ChromeAnchor::Right, w / 2 - 0.055f * s, true, Color::rgba(0.92f, 0.22f, 0.28f, 0.98f),
       app_icons::ChromeIcon::Close},
  };
  for (const auto& look : looks) {
    const RenderingChromeBarChild place{look.anchor, 0.055f, panel, {look.x, 0, depth}};
    const Entity button =
        commands
            .spawn(place, RenderingChromeButton{panel, 1.0f, 1.0f, look.is_close},
                   engine::mesh::Mesh3d{disc},
                   MeshMaterial3d<StandardMaterial>{chrome_material(world, look.color, {})},
                   hidden_on_curve(place.base_position, w, c), Visibility::Hidden,
                   engine::ecs::Parent(bar))
            .id();
    auto* images = world.get_resource_mut<Assets<engine::render::Image>>();
    engine::assets::Handle<engine::render::Image> icon;
    if (images) icon = images->add(app_icons::make_chrome_icon(look.icon));
    commands.spawn(engine::mesh::Mesh3d{square},
                   MeshMaterial3d<StandardMaterial>{chrome_material(world, Color::white(), icon)},
                   Transform::from_xyz(0, 0, 0.002f * s), engine::picking::Pickable::ignore(),
                   engine::ecs::Parent(button));
    commands.entity(button)
        .observe(chrome_behaviour::on_button_over<PanelChrome>)
        .observe(chrome_behaviour::on_button_out<PanelChrome>)
        .observe(on_rendering_chrome_btn_click)
        .observe(on_rendering_chrome_btn_press);
  }
}

void add_chrome_bar_systems(engine::app::App& app) {
  app.add_systems(engine::app::Update, chrome_behaviour::animate_bar_expansion<PanelChrome>,
                  chrome_behaviour::animate_button_hover<PanelChrome>,
                  engine::app::system(chrome_behaviour::update_bar_grab_look<PanelChrome>)
                      .run_if(engine::app::resource_changed<data::AppState>()),
                  update_rendering_chrome_bar_curvature);
}

void end_bar_drag(World& world, Entity held) {
  if (auto* state = world.get_resource_mut<data::AppState>();
      state && state->grabbed_panel == held) {
    state->grabbed_panel.reset();
  }
  if (auto* drag = world.get_resource_mut<data::WindowHandleDragState>();
      drag && drag->entity == held) {
    drag->active = false;
    drag->entity.reset();
  }
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
