#include <algorithm>
#include <limits>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/picking_plugin.h"
#include "engine/picking/ray_cast.h"
#include "engine/render/gui_stacked.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "engine/window/window.h"

namespace engine::picking {
namespace {

struct Candidate {
  ecs::Entity entity;
  const mesh::Mesh* mesh;
  glm::mat4 world;
};

std::vector<std::pair<ecs::Entity, HitData>> cast(const render::Ray3d& ray, ecs::Entity camera,
                                                  const std::vector<Candidate>& candidates) {
  std::vector<std::pair<ecs::Entity, HitData>> picks;
  for (const Candidate& c : candidates) {
    const auto hit = ray_mesh_intersection(ray, *c.mesh, c.world);
    if (!hit) continue;
    picks.emplace_back(c.entity,
                       HitData{camera, hit->distance, hit->position, hit->normal, hit->uv});
  }
  std::stable_sort(picks.begin(), picks.end(),
                   [](const auto& a, const auto& b) { return a.second.depth < b.second.depth; });
  return picks;
}

}  // namespace

std::optional<render::Ray3d> camera_ray(ecs::World& world, ecs::Entity camera,
                                        const Location& location) {
  const auto* cam = world.get<render::Camera>(camera);
  const auto* projection = world.get<render::Projection>(camera);
  const auto* place = world.get<transform::GlobalTransform>(camera);
  if (!cam || !projection || !place || !cam->is_active) return std::nullopt;
  const auto* target = std::get_if<render::RenderTarget::Window>(&cam->target.target);
  if (!target) return std::nullopt;
  ecs::Entity window_entity = ecs::Entity::placeholder();
  if (target->entity) {
    window_entity = *target->entity;
  } else if (auto primary =
                 world.query<const window::Window, ecs::With<window::PrimaryWindow>>().single()) {
    window_entity = std::get<0>(*primary);
  }
  if (window_entity != location.window) return std::nullopt;
  const auto* window = world.get<window::Window>(window_entity);
  // The target's pixels are physical; the pointer's position is logical.
  const float scale = window ? window->scale_factor() : 1.0f;
  glm::vec2 size(0.0f);
  if (cam->target_size) {
    size = glm::vec2(*cam->target_size);
  } else if (window) {
    size = glm::vec2(window->resolution.physical_width(), window->resolution.physical_height());
  }
  return render::viewport_to_world(*projection, place->matrix, size, location.position * scale);
}

void mesh_picking_backend(ecs::World& world) {
  const auto* meshes = world.get_resource<assets::Assets<mesh::Mesh>>();
  const auto* settings = world.get_resource<PickingSettings>();
  if (!meshes || (settings && !settings->is_enabled)) return;
  std::vector<Candidate> candidates;
  for (auto [e, shown, place] :
       world.query<const mesh::Mesh3d, const transform::GlobalTransform>()) {
    if (const auto* p = world.get<Pickable>(e); p && *p == Pickable::ignore()) continue;
    if (!render::is_visible(world, e)) continue;
    if (const mesh::Mesh* m = meshes->get(shown.handle)) candidates.push_back({e, m, place.matrix});
  }
  std::vector<std::pair<ecs::Entity, std::int32_t>> cameras;
  for (auto [e, cam] : world.query<const render::Camera>()) cameras.emplace_back(e, cam.order);

  std::vector<PointerHits> out;
  std::vector<std::pair<PointerId, std::optional<Location>>> located;
  for (auto [e, id, location, ray] : world.query<const PointerId, ecs::Maybe<const PointerLocation>,
                                                 ecs::Maybe<const PointerRay>>()) {
    if (ray) {
      // An own ray goes over every camera's picture.
      out.push_back({id, cast(ray->ray, ecs::Entity::placeholder(), candidates),
                     std::numeric_limits<float>::max()});
    } else if (location && location->location) {
      located.emplace_back(id, location->location);
    }
  }
  for (const auto& [id, location] : located) {
    for (const auto& [camera, order] : cameras) {
      auto ray = camera_ray(world, camera, *location);
      if (!ray) continue;
      // Meshes that stack with the GUI lie above the GUI windows below them, which lie above
      // the camera's other meshes (render/gui_stacked.h).
      auto picks = cast(*ray, camera, candidates);
      std::vector<std::pair<ecs::Entity, HitData>> stacked;
      std::erase_if(picks, [&](const auto& pick) {
        if (!render::is_gui_stacked(world, pick.first)) return false;
        stacked.push_back(pick);
        return true;
      });
      out.push_back({id, std::move(picks), static_cast<float>(order)});
      if (!stacked.empty()) {
        out.push_back({id, std::move(stacked), static_cast<float>(order) + kStackedOrder});
      }
    }
  }
  for (auto& hits : out) world.write_message(std::move(hits));
}

void MeshPickingPlugin::build(app::App& app) {
  if (!app.is_plugin_added<PickingPlugin>()) app.add_plugins(PickingPlugin{});
  app.add_plugins(mesh::MeshPlugin{});
  app.add_systems(app::PreUpdate, app::system(mesh_picking_backend)
                                      .named("engine::picking::mesh_backend")
                                      .after("engine::picking::mouse_pointer")
                                      .before("engine::picking::pointer_events"));
}

}  // namespace engine::picking
