#pragma once
// A headless app for the launcher panels: transforms, the render plugin without a GPU, time
// stepped by hand, the persisted app settings in a temporary folder and a 3D camera. Triggers
// the launchers raise are recorded.

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/events.h"
#include "engine/picking/picking_plugin.h"
#include "engine/picking/ray_cast.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_plugin.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "shared/persistent_store/persistent_store.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/testing/stage_test_app.h"

namespace xr_stage::testing {

using engine::ecs::Entity;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using Settings = persistent_store::Persistent<data::AppSettings>;

class LauncherTestApp : public StageTestApp {
 public:
  explicit LauncherTestApp(data::AppSettings settings = {}) {
    engine::render::GpuSettings gpu;
    gpu.headless = true;
    step_time_by(std::chrono::microseconds(16667));
    app.add_plugins(engine::transform::TransformPlugin{}, engine::render::RenderPlugin{gpu});
    app.world().insert_resource(persistent_store::init_persistent(
        folder.path(), data::kAppSettingsResourceName, std::move(settings)));
  }

  /// A 3D camera at `at` turned by `yaw` about Y, its global transform already propagated.
  Entity spawn_camera(glm::vec3 at = {0, 1.6f, 0}, float yaw = 0.0f) {
    Transform t = Transform::from_translation(at);
    t.rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    return world().spawn(engine::render::Camera{}, engine::render::Camera3d{}, t,
                         GlobalTransform{t.compute_matrix()});
  }
  void move_camera(Entity camera, glm::vec3 at, float yaw) {
    Transform t = Transform::from_translation(at);
    t.rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    *world().get_mut<Transform>(camera) = t;
    *world().get_mut<GlobalTransform>(camera) = GlobalTransform{t.compute_matrix()};
  }
  template <class T>
  void raise(T trigger) {
    world().commands().trigger(std::move(trigger));
    app.update();
  }
  void click(Entity e,
             engine::picking::PointerButton button = engine::picking::PointerButton::Primary) {
    send(e, engine::picking::Click{button, {}, {}});
    app.update();
  }
  template <class C>
  std::vector<Entity> all() {
    std::vector<Entity> out;
    for (auto [e, c] : world().query<const C>()) out.push_back(e);
    return out;
  }
  const Transform& transform(Entity e) { return *world().get<Transform>(e); }
  engine::render::Color colour(Entity e) {
    const auto* m =
        world().get<engine::render::MeshMaterial3d<engine::render::StandardMaterial>>(e);
    return world()
        .resource<engine::assets::Assets<engine::render::StandardMaterial>>()
        .get(m->handle.id())
        ->base_color;
  }
  const engine::render::StandardMaterial& material(Entity e) {
    const auto* m =
        world().get<engine::render::MeshMaterial3d<engine::render::StandardMaterial>>(e);
    return *world().resource<engine::assets::Assets<engine::render::StandardMaterial>>().get(
        m->handle.id());
  }
  /// The nearest visible mesh that takes the pointer along the ray from `from` through
  /// `towards`, as mesh picking finds it; none when the ray meets nothing.
  std::optional<Entity> picked(glm::vec3 from, glm::vec3 towards) {
    const engine::picking::Ray3d ray{from, glm::normalize(towards - from)};
    const auto& meshes = world().resource<engine::assets::Assets<engine::mesh::Mesh>>();
    std::optional<Entity> best;
    float nearest = std::numeric_limits<float>::max();
    for (auto [e, shown, place] :
         world().query<const engine::mesh::Mesh3d, const GlobalTransform>()) {
      if (ignores_pointer(e) || !engine::render::is_visible(world(), e)) continue;
      const auto* mesh = meshes.get(shown.handle);
      if (!mesh) continue;
      const auto hit = engine::picking::ray_mesh_intersection(ray, *mesh, place.matrix);
      if (hit && hit->distance < nearest) {
        nearest = hit->distance;
        best = e;
      }
    }
    return best;
  }
  bool ignores_pointer(Entity e) {
    const auto* p = world().get<engine::picking::Pickable>(e);
    return p && *p == engine::picking::Pickable::ignore();
  }
};

/// Positions agree to 0.1 mm, as the tables give them.
inline void expect_at(glm::vec3 got, glm::vec3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 6e-5) << what;
  EXPECT_NEAR(got.y, want.y, 6e-5) << what;
  EXPECT_NEAR(got.z, want.z, 6e-5) << what;
}

}  // namespace xr_stage::testing
