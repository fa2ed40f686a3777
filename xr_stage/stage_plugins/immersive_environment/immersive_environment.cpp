#include "xr_stage/stage_plugins/immersive_environment/immersive_environment.h"

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "engine/app/frame_demand.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/material.h"
#include "engine/transform/transform.h"
#include "xr_stage/data/immersive_scene.h"
#include "xr_stage/stage_plugins/immersive_environment/environment_image.h"
#include "xr_stage/stage_plugins/immersive_environment/environment_material.h"
#include "xr_stage/stage_plugins/immersive_environment/gltf_scene.h"
#include "xr_stage/stage_plugins/immersive_environment/log.h"

namespace xr_stage::stage_plugins::immersive_environment {
namespace {

using engine::assets::Assets;
using engine::assets::Handle;
using engine::ecs::Entity;
using engine::ecs::World;
using engine::render::StandardMaterial;
using engine::transform::GlobalTransform;
using engine::transform::Transform;

Transform to_transform(const common_kox::data::Placement& p) {
  Transform t;
  t.translation = p.translation;
  t.rotation = p.rotation;
  t.scale = p.scale;
  return t;
}

common_kox::data::Placement placement_of(World& world, const std::string& name, bool image) {
  const auto fallback = image ? data::environment_image_placement() : data::scene_asset_placement();
  auto* scene = world.get_resource_mut<data::ImmersiveScenePersistent>();
  if (!scene) return fallback;
  return image ? scene->transform_or_insert_with(name, fallback) : scene->transform_or_insert(name);
}

template <class T>
Handle<T> add(World& world, T asset) {
  return world.resource_mut<Assets<T>>().add(std::move(asset));
}

void show_environment_image(World& world, Entity entity, const std::string& path,
                            LoadResult<engine::render::Image> image) {
  if (!image) {
    log()->error("cannot show the environment image {}: {}", path, image.error().text);
    return;
  }
  log()->info("environment image {} is {} x {}", path, image->width, image->height);
  EnvironmentSphereMaterial material;
  material.image = add(world, std::move(*image));
  // A fine sphere keeps its chords close to the radius; the shader looks up by direction, so
  // the mesh needs no texture coordinates of its own.
  world.commands().entity(entity).insert(
      engine::mesh::Mesh3d{add(world, engine::mesh::sphere(kEnvironmentSphereRadius, 64, 32))},
      engine::render::MeshMaterial3d<EnvironmentSphereMaterial>{add(world, std::move(material))});
}

void show_gltf_scene(World& world, Entity root, const std::string& path,
                     LoadResult<GltfScene> scene) {
  if (!scene) {
    log()->error("cannot show the scene {}: {}", path, scene.error().text);
    return;
  }
  std::vector<Handle<engine::render::Image>> textures;
  for (auto& t : scene->textures) textures.push_back(add(world, std::move(t)));
  std::vector<Handle<StandardMaterial>> materials;
  for (const auto& m : scene->materials) {
    StandardMaterial material;
    material.base_color = m.base_color;
    if (m.texture) material.base_color_texture = textures[*m.texture];
    material.alpha_mode = m.alpha_mode;
    material.alpha_cutoff = m.alpha_cutoff;
    material.double_sided = m.double_sided;
    material.unlit = m.unlit;
    materials.push_back(add(world, std::move(material)));
  }
  const Handle<StandardMaterial> plain = add(world, StandardMaterial{});
  std::vector<Handle<engine::mesh::Mesh>> meshes;
  for (auto& p : scene->primitives) meshes.push_back(add(world, std::move(p.mesh)));

  auto commands = world.commands();
  std::vector<Entity> spawned(scene->nodes.size(), Entity::placeholder());
  const auto spawn_node = [&](std::size_t index, Entity parent) {
    const auto& node = scene->nodes[index];
    spawned[index] =
        commands.spawn(node.transform, GlobalTransform{}, engine::ecs::Parent(parent)).id();
    for (std::size_t p : node.primitives) {
      const auto& material = scene->primitives[p].material;
      commands.spawn(
          engine::mesh::Mesh3d{meshes[p]},
          engine::render::MeshMaterial3d<StandardMaterial>{material ? materials[*material] : plain},
          Transform{}, GlobalTransform{}, engine::ecs::Parent(spawned[index]));
    }
  };
  // Nodes come parents first, so each parent exists before its children.
  for (std::size_t r : scene->roots) spawn_node(r, root);
  for (std::size_t i = 0; i < scene->nodes.size(); ++i) {
    for (std::size_t c : scene->nodes[i].children) spawn_node(c, spawned[i]);
  }
  log()->info("scene {} has {} nodes and {} primitives", path, scene->nodes.size(),
              scene->primitives.size());
}

using Loaded = std::variant<LoadResult<engine::render::Image>, LoadResult<GltfScene>>;

// One file being read on a thread of its own, so that a large image or scene never holds up the
// frames; its entity gets what the file shows once the thread is done.
struct PendingLoad {
  Entity entity;
  std::string path;
  std::mutex mutex;
  std::optional<Loaded> result;
  std::jthread worker;
};

struct ImmersiveLoads {
  std::vector<std::unique_ptr<PendingLoad>> pending;
};

void start_load(World& world, Entity entity, const std::string& path, bool image,
                const LoadLimits& limits) {
  auto load = std::make_unique<PendingLoad>();
  load->entity = entity;
  load->path = path;
  PendingLoad* shared = load.get();
  // A finished file wakes a loop that sleeps, so that it shows at the next refresh.
  load->worker =
      std::jthread([shared, path, image, limits, wake = engine::app::frame_notifier(world)] {
        Loaded loaded = image ? Loaded(load_environment_image(path, limits))
                              : Loaded(load_gltf_scene(path, limits));
        {
          const std::lock_guard lock(shared->mutex);
          shared->result = std::move(loaded);
        }
        if (wake) wake();
      });
  world.init_resource<ImmersiveLoads>().pending.push_back(std::move(load));
}

// Update: hands each finished file to its entity (unless the entity went meanwhile).
void finish_immersive_loads(World& world) {
  auto* loads = world.get_resource<ImmersiveLoads>();
  if (!loads || loads->pending.empty()) return;
  std::vector<std::unique_ptr<PendingLoad>> done;
  auto& pending = world.resource_mut<ImmersiveLoads>().pending;
  for (auto it = pending.begin(); it != pending.end();) {
    bool finished = false;
    {
      const std::lock_guard lock((*it)->mutex);
      finished = (*it)->result.has_value();
    }
    if (finished) {
      done.push_back(std::move(*it));
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& load : done) {
    load->worker.join();
    if (!world.is_alive(load->entity)) continue;
    if (auto* image = std::get_if<LoadResult<engine::render::Image>>(&*load->result)) {
      show_environment_image(world, load->entity, load->path, std::move(*image));
    } else {
      show_gltf_scene(world, load->entity, load->path,
                      std::move(std::get<LoadResult<GltfScene>>(*load->result)));
    }
  }
}

}  // namespace

bool immersive_assets_loading(const World& world) {
  const auto* loads = world.get_resource<ImmersiveLoads>();
  return loads && !loads->pending.empty();
}

void ImmersiveEnvironmentPlugin::build(engine::app::App& app) {
  engine::assets::init_asset<engine::render::Image>(app);
  engine::render::register_material<StandardMaterial>(app);
  engine::render::register_material<EnvironmentSphereMaterial>(app);
  app.world().init_resource<ImmersiveLoads>();
  app.add_systems(engine::app::Update,
                  engine::app::system(finish_immersive_loads).named("finish_immersive_loads"));
}

Entity spawn_immersive_asset(World& world, const common_kox::data::ImmersiveAsset& asset,
                             const LoadLimits& limits) {
  const bool image = data::is_environment_image(asset.path);
  const auto placement = placement_of(world, asset.name, image);
  const Entity entity =
      world.commands()
          .spawn(SceneComponent{asset.name}, ImmersiveAssetSource{asset.path, image},
                 to_transform(placement), GlobalTransform{})
          .id();
  start_load(world, entity, asset.path, image, limits);
  return entity;
}

}  // namespace xr_stage::stage_plugins::immersive_environment
