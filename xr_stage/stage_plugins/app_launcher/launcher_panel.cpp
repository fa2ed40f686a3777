#include "xr_stage/stage_plugins/app_launcher/launcher_panel.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"

namespace xr_stage::stage_plugins::app_launcher {

using engine::transform::GlobalTransform;
using engine::transform::Transform;

Transform bent_slot(glm::vec2 flat) {
  const float ax = flat.x / kPanelDistance;
  const float ay = flat.y / kPanelDistance;
  Transform t = Transform::from_xyz(kPanelDistance * std::sin(ax), kPanelDistance * std::sin(ay),
                                    kPanelDistance * (1 - std::cos(ax) * std::cos(ay)));
  t.rotation = glm::angleAxis(ax, glm::vec3(0, 1, 0)) * glm::angleAxis(-ay, glm::vec3(1, 0, 0));
  return t;
}

std::optional<Transform> pose_in_front_of_camera(engine::ecs::World& world,
                                                 bool local_until_placed) {
  std::optional<engine::ecs::Entity> camera;
  for (auto [e, cam, global] : world.query<const engine::render::Camera, const GlobalTransform,
                                           engine::ecs::With<engine::render::Camera3d>>()) {
    camera = e;
    break;
  }
  if (!camera) return std::nullopt;
  const GlobalTransform& global = *world.get<GlobalTransform>(*camera);
  glm::quat rotation;
  glm::vec3 translation;
  glm::vec3 forward;
  const auto* local = world.get<Transform>(*camera);
  // In the first frames the global transform has not been propagated yet.
  if (local_until_placed && local && global.translation() == glm::vec3(0.0f)) {
    rotation = local->rotation;
    translation = local->translation;
    forward = rotation * glm::vec3(0, 0, -1);
  } else {
    const Transform split = global.compute_transform();
    rotation = split.rotation;
    translation = split.translation;
    forward = -glm::normalize(glm::vec3(global.matrix[2]));
  }
  Transform pose = Transform::from_translation(translation + forward * kPanelDistance);
  pose.rotation = rotation;
  return pose;
}

engine::render::MeshMaterial3d<engine::render::StandardMaterial> launcher_material(
    engine::ecs::World& world, engine::render::Color colour,
    engine::assets::Handle<engine::render::Image> texture, bool double_sided) {
  engine::render::StandardMaterial m;
  m.base_color = colour;
  m.base_color_texture = std::move(texture);
  m.unlit = true;
  m.double_sided = double_sided;
  m.alpha_mode = engine::render::AlphaMode::Blend;
  return {world.resource_mut<engine::assets::Assets<engine::render::StandardMaterial>>().add(m)};
}

engine::assets::Handle<engine::mesh::Mesh> add_launcher_mesh(engine::ecs::World& world,
                                                             engine::mesh::Mesh mesh) {
  return world.resource_mut<engine::assets::Assets<engine::mesh::Mesh>>().add(std::move(mesh));
}

glm::vec2 label_quad_size(glm::vec2 pixels, float metres_per_pixel,
                          std::optional<float> max_width) {
  glm::vec2 size = pixels * metres_per_pixel;
  if (max_width) size.x = std::min(size.x, *max_width);
  return size;
}

TileMeshes add_tile_meshes(engine::ecs::World& world) {
  return {add_launcher_mesh(world, engine::mesh::circle(kTileRadius, 32)),
          add_launcher_mesh(world, engine::mesh::circle(kIconRadius, 32))};
}

ButtonMeshes add_button_meshes(engine::ecs::World& world) {
  return {
      add_launcher_mesh(world, engine::mesh::circle(0.021f, 32)),
      add_launcher_mesh(world, engine::mesh::circle(0.019f, 32)),
      add_launcher_mesh(world, engine::mesh::rectangle(0.024f, 0.024f)),
      launcher_material(world, engine::render::Color::rgba(0.28f, 0.32f, 0.42f, 0.7f), {}, true)};
}

void spawn_click_backing(engine::ecs::World& world, engine::ecs::Entity root, PanelBounds bounds) {
  // A grown tile with its label below reaches about 0.05 m from its centre.
  constexpr float kMargin = 0.06f;
  // Outer slots are bent nearer the camera, so the flat plate must reach a little wider to
  // stay behind them as the camera sees them.
  constexpr float kBendAllowance = 1.02f;
  const glm::vec2 size = (bounds.high - bounds.low + 2.0f * kMargin) * kBendAllowance;
  const glm::vec2 centre = (bounds.low + bounds.high) * 0.5f;
  world.commands().spawn(
      engine::mesh::Mesh3d{add_launcher_mesh(world, engine::mesh::rectangle(size.x, size.y))},
      launcher_material(world, engine::render::Color::rgba(0, 0, 0, 0), {}, true),
      Transform::from_xyz(centre.x, centre.y, -0.002f), engine::render::Visibility::Visible,
      engine::ecs::Parent(root));
}

}  // namespace xr_stage::stage_plugins::app_launcher
