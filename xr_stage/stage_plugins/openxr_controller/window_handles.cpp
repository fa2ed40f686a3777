#include "xr_stage/stage_plugins/openxr_controller/window_handles.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/mesh/mesh_plugin.h"
#include "engine/render/visibility.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_interactions.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_log.h"
#include "xr_stage/stage_plugins/openxr_controller/controller_meshes.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

namespace xr_stage::stage_plugins::openxr_controller {

using engine::ecs::Entity;
using engine::ecs::World;
using engine::render::Color;
using engine::render::StandardMaterial;
using engine::transform::GlobalTransform;
using engine::transform::Transform;

namespace {

constexpr float kHandleGap = 0.065f;

StandardMaterial plain(Color c) {
  StandardMaterial m;
  m.base_color = c;
  return m;
}

glm::quat world_rotation(const glm::mat4& m) {
  const glm::mat3 axes(glm::normalize(glm::vec3(m[0])), glm::normalize(glm::vec3(m[1])),
                       glm::normalize(glm::vec3(m[2])));
  return glm::normalize(glm::quat_cast(axes));
}

Entity spawn_part(World& w, Entity parent, engine::assets::Handle<engine::mesh::Mesh> mesh,
                  engine::assets::Handle<StandardMaterial> material, glm::vec3 at) {
  const Entity e = w.spawn(
      engine::mesh::Mesh3d{mesh}, engine::render::MeshMaterial3d<StandardMaterial>{material},
      Transform::from_translation(at), GlobalTransform{}, engine::render::Visibility::Inherited);
  (void)w.set_parent(e, parent);
  return e;
}

void spawn_handle(World& w, Entity panel, const XrHandleAssets& a, const Transform& placed,
                  float curvature) {
  const Entity root =
      w.spawn(engine::mesh::Mesh3d{a.bar_mesh},
              engine::render::MeshMaterial3d<StandardMaterial>{a.bar_material}, placed,
              GlobalTransform{}, engine::render::Visibility::Inherited, WindowControlHandle{panel});
  const Entity move = spawn_part(w, root, a.icon_mesh, a.move_icon_material, {-0.19f, 0, -0.006f});
  w.insert(move,
           HandleVisualElement{a.move_icon_material, a.move_icon_hover_material, HandleZone::Move});
  spawn_part(w, move, a.icon_dot_mesh, a.icon_dot_material, {0, 0, -0.003f});
  const Entity rotate =
      spawn_part(w, root, a.icon_mesh, a.rotate_icon_material, {-0.115f, 0, -0.006f});
  w.insert(rotate, HandleVisualElement{a.rotate_icon_material, a.rotate_icon_hover_material,
                                       HandleZone::Rotate});
  spawn_part(w, rotate, a.icon_dot_mesh, a.icon_dot_material, {0, 0, -0.003f});
  spawn_part(w, root, a.track_mesh, a.track_material, {0.115f, 0, -0.004f});
  const float c = std::clamp(curvature, 0.0f, 1.0f);
  const Entity knob =
      spawn_part(w, root, a.knob_mesh, a.knob_material, {-0.005f + 0.24f * c, 0, -0.008f});
  w.insert(knob, HandleCurvatureKnob{panel},
           HandleVisualElement{a.knob_material, a.knob_hover_material, HandleZone::CurvatureKnob});
  controller_log()->info("Spawned detached window control handle for {}", panel.index);
}

}  // namespace

std::optional<HandleZone> handle_zone_at(float x, float y) {
  if (!(std::abs(x) <= 0.28f && std::abs(y) <= 0.05f)) return std::nullopt;
  if (std::abs(x + 0.19f) <= 0.038f) return HandleZone::Move;
  if (std::abs(x + 0.115f) <= 0.038f) return HandleZone::Rotate;
  if (x >= -0.02f && x <= 0.25f) return HandleZone::Curvature;
  return HandleZone::Move;
}

float curvature_at(float x, float track_center, float track_length) {
  return std::clamp((x - (track_center - track_length / 2)) / track_length, 0.0f, 1.0f);
}

Transform handle_placement(const glm::mat4& panel_world, float panel_height) {
  const glm::quat r = world_rotation(panel_world);
  Transform t;
  t.rotation = r;
  t.translation = glm::vec3(panel_world[3]) + r * glm::vec3(0, -panel_height / 2 - kHandleGap, 0);
  return t;
}

void set_panel_curvature(World& world, Entity panel, float curvature) {
  auto* info = world.get_mut<data::VideoRendererInfo>(panel);
  if (!info) return;
  info->curvature = curvature;
  const data::VideoRendererInfo copy = *info;
  if (world.resource<engine::assets::Assets<engine::mesh::Mesh>>().get(copy.mesh)) {
    rendering_window_manager::rebuild_panel_mesh(world, copy);
  }
}

void setup_xr_handle_assets(World& world) {
  auto& meshes = world.resource_mut<engine::assets::Assets<engine::mesh::Mesh>>();
  auto& materials = world.resource_mut<engine::assets::Assets<StandardMaterial>>();
  XrHandleAssets a;
  a.bar_mesh = meshes.add(box_mesh(0.52f, 0.075f, 0.008f));
  a.icon_mesh = meshes.add(box_mesh(0.056f, 0.056f, 0.004f));
  a.icon_dot_mesh = meshes.add(box_mesh(0.026f, 0.026f, 0.003f));
  a.track_mesh = meshes.add(box_mesh(0.24f, 0.02f, 0.004f));
  a.knob_mesh = meshes.add(box_mesh(0.026f, 0.046f, 0.008f));
  a.bar_material = materials.add(plain(Color::rgba(0.12f, 0.13f, 0.16f, 1.0f)));
  a.move_icon_material = materials.add(plain(Color::rgba(0.35f, 0.38f, 0.45f, 1.0f)));
  a.move_icon_hover_material = materials.add(plain(Color::rgba(0.2f, 0.65f, 1.0f, 1.0f)));
  a.rotate_icon_material = materials.add(plain(Color::rgba(0.35f, 0.38f, 0.45f, 1.0f)));
  a.rotate_icon_hover_material = materials.add(plain(Color::rgba(1.0f, 0.7f, 0.2f, 1.0f)));
  a.icon_dot_material = materials.add(plain(Color::rgba(0.9f, 0.9f, 0.95f, 1.0f)));
  a.track_material = materials.add(plain(Color::rgba(0.25f, 0.27f, 0.32f, 1.0f)));
  a.knob_material = materials.add(plain(Color::rgba(0.8f, 0.8f, 0.85f, 1.0f)));
  a.knob_hover_material = materials.add(plain(Color::rgba(0.2f, 0.65f, 1.0f, 1.0f)));
  world.insert_resource(std::move(a));
}

void sync_window_control_handles(World& world) {
  const auto* assets = world.get_resource<XrHandleAssets>();
  if (!assets) return;
  std::set<Entity> handled;
  for (auto [e, h] : world.query<const WindowControlHandle>()) handled.insert(h.window);
  struct Missing {
    Entity panel;
    Transform placed;
    float curvature;
  };
  std::vector<Missing> missing;
  for (auto [e, t, info] : world.query<const Transform, const data::VideoRendererInfo>()) {
    if (handled.count(e)) continue;
    missing.push_back({e, handle_placement(t.compute_matrix(), info.size.y), info.curvature});
  }
  const XrHandleAssets a = *assets;
  for (const auto& m : missing) spawn_handle(world, m.panel, a, m.placed, m.curvature);
}

void sync_handle_knob_positions(World& world) {
  for (auto [e, knob, t] : world.query<const HandleCurvatureKnob, Transform>()) {
    (void)e;
    const auto* info = world.get<data::VideoRendererInfo>(knob.window);
    if (!info) continue;
    const float c = std::clamp(info->curvature, 0.0f, 1.0f);
    t.translation.x = knob.track_center + (c - 0.5f) * knob.track_length;
  }
}

void update_window_control_handle_transforms(World& world) {
  std::vector<Entity> gone;
  for (auto [e, h, t] : world.query<const WindowControlHandle, Transform>()) {
    const auto* g = world.get<GlobalTransform>(h.window);
    const auto* info = world.get<data::VideoRendererInfo>(h.window);
    if (!g || !info) {
      gone.push_back(e);
      continue;
    }
    t = handle_placement(g->matrix, info->size.y);
  }
  for (const Entity e : gone) {
    world.despawn_descendants(e);
    world.despawn(e);
  }
}

std::optional<ActiveHandleAction> start_handle_action(World& world, Entity handle, Entity window,
                                                      HandleZone zone, float x, Entity pointer,
                                                      ControllerHand hand) {
  const auto* pointer_world = world.get<GlobalTransform>(pointer);
  const auto* panel = world.get<Transform>(window);
  const bool found =
      panel && world.has<GlobalTransform>(window) && world.has<data::VideoRendererInfo>(window);
  switch (zone) {
    case HandleZone::Move:
      if (!found || !pointer_world) return std::nullopt;
      controller_log()->info("Started Translation Move for window {}", window.index);
      return TranslationAction{hand, window, pointer_world->translation(), *panel, glm::vec3(0)};
    case HandleZone::Rotate:
      if (!found || !pointer_world) return std::nullopt;
      controller_log()->info("Started Wrist Rotate for window {}", window.index);
      return WristRotateAction{hand, window, world_rotation(pointer_world->matrix), *panel,
                               glm::quat(1, 0, 0, 0)};
    case HandleZone::Curvature: {
      const float c = curvature_at(x);
      if (found) set_panel_curvature(world, window, c);
      controller_log()->info("Started Curvature slide for window {} at {:.2f}", window.index, c);
      return CurvatureSlideAction{hand, window, handle, 0.115f, 0.24f};
    }
    case HandleZone::CurvatureKnob:
      break;
  }
  return std::nullopt;
}

void update_active_handle_transform(World& world) {
  auto* state = world.get_resource_mut<XrControllerInteractionState>();
  if (!state || !state->active_action) return;
  glm::vec2 stick{0.0f};
  if (const auto* in = world.get_resource<ControllerInputs>();
      in && world.has_resource<OpenXrControllerActions>()) {
    for (int axis = 0; axis < 2; ++axis) {
      if (std::abs(in->right_thumbstick[axis]) > 0.15f) {
        stick[axis] = in->right_thumbstick[axis];
      } else if (std::abs(in->left_thumbstick[axis]) > 0.15f) {
        stick[axis] = in->left_thumbstick[axis];
      }
    }
  }
  const float dt = delta_seconds(world);
  const ControllerHand hand =
      std::visit([](const auto& a) { return a.hand; }, *state->active_action);
  std::optional<glm::mat4> controller;
  for (auto [e, p, g] : world.query<const XrControllerPointer, const GlobalTransform>()) {
    (void)e;
    if (p.hand == hand) controller = g.matrix;
  }
  if (!controller) return;
  const glm::vec3 o = glm::vec3((*controller)[3]);
  const glm::vec3 x_axis = glm::normalize(glm::vec3((*controller)[0]));
  const glm::vec3 z_axis = glm::normalize(glm::vec3((*controller)[2]));

  if (auto* move = std::get_if<TranslationAction>(&*state->active_action)) {
    auto* panel = world.get_mut<Transform>(move->window);
    if (!panel) return;
    if (std::abs(stick.y) > 0.05f) move->stick_offset -= 2.0f * stick.y * dt * z_axis;
    if (std::abs(stick.x) > 0.05f) move->stick_offset += 2.0f * stick.x * dt * x_axis;
    panel->translation =
        move->grab_panel.translation + (o - move->grab_controller) + move->stick_offset;
    panel->rotation = move->grab_panel.rotation;
  } else if (auto* turn = std::get_if<WristRotateAction>(&*state->active_action)) {
    auto* panel = world.get_mut<Transform>(turn->window);
    if (!panel) return;
    const glm::quat q = world_rotation(*controller);
    if (std::abs(stick.x) > 0.05f) {
      turn->stick_rotation =
          glm::angleAxis(-2.5f * stick.x * dt, glm::vec3(0, 1, 0)) * turn->stick_rotation;
    }
    const glm::quat delta = q * glm::inverse(turn->grab_controller);
    if (std::abs(stick.y) > 0.05f) {
      const glm::vec3 axis = turn->grab_panel.rotation * glm::vec3(1, 0, 0);
      turn->stick_rotation = glm::angleAxis(2.5f * stick.y * dt, axis) * turn->stick_rotation;
    }
    panel->translation = turn->grab_panel.translation;
    panel->rotation = delta * turn->stick_rotation * turn->grab_panel.rotation;
  } else if (auto* slide = std::get_if<CurvatureSlideAction>(&*state->active_action)) {
    const auto* handle = world.get<GlobalTransform>(slide->handle);
    const auto* info = world.get<data::VideoRendererInfo>(slide->window);
    if (!handle || !info) return;
    const glm::vec3 d = -z_axis;
    const glm::vec3 n = glm::normalize(glm::vec3(handle->matrix[2]));
    const float nd = glm::dot(n, d);
    if (std::abs(nd) <= 1e-6f) return;
    const float t = glm::dot(handle->translation() - o, n) / nd;
    const glm::vec3 local = glm::vec3(glm::inverse(handle->matrix) * glm::vec4(o + t * d, 1.0f));
    const float c = curvature_at(local.x, slide->track_center, slide->track_length);
    if (std::abs(info->curvature - c) > 0.001f) set_panel_curvature(world, slide->window, c);
  }
}

}  // namespace xr_stage::stage_plugins::openxr_controller
