// Immersive assets on a headless app: the entity with its placement comes at once, what its
// file shows arrives from the background read, and a failed or abandoned read leaves no mesh.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/app/frame_wake.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/transform/transform.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/stage_plugins/immersive_environment/immersive_environment.h"
#include "xr_stage/stage_plugins/immersive_environment/tests/environment_fixtures.h"

namespace xr_stage::stage_plugins::immersive_environment {
namespace {

std::size_t meshes_below(engine::ecs::World& world, engine::ecs::Entity root) {
  std::size_t count = 0;
  for (auto [e, mesh] : world.query<const engine::mesh::Mesh3d>()) {
    for (auto at = world.parent_of(e); at; at = world.parent_of(*at)) {
      if (*at == root) {
        ++count;
        break;
      }
    }
  }
  return count;
}

TEST(ImmersiveAssets, the_entity_comes_at_once_and_its_scene_after_the_background_read) {
  test_support::TempFolder temp;
  ASSERT_TRUE(testing::write_bytes(temp / "room.glb", testing::glb_of(testing::gltf_room())));
  engine::app::App app;
  app.add_plugins(engine::transform::TransformPlugin{}, ImmersiveEnvironmentPlugin{});
  auto& world = app.world();
  const auto room = spawn_immersive_asset(world, {"room", (temp / "room.glb").string()});
  const auto missing = spawn_immersive_asset(world, {"gone", (temp / "gone.glb").string()});
  const auto dropped = spawn_immersive_asset(world, {"dropped", (temp / "room.glb").string()});
  app.update();
  ASSERT_TRUE(world.is_alive(room));
  EXPECT_EQ(world.get<SceneComponent>(room)->name, "room");
  world.despawn(dropped);
  ASSERT_TRUE(test_support::eventually([&] {
    app.update();
    return !immersive_assets_loading(world);
  }));
  app.update();
  EXPECT_EQ(meshes_below(world, room), 1u);
  EXPECT_TRUE(world.is_alive(missing));
  EXPECT_EQ(meshes_below(world, missing), 0u);
  std::size_t meshes = 0;
  for ([[maybe_unused]] auto [e, mesh] : world.query<const engine::mesh::Mesh3d>()) ++meshes;
  EXPECT_EQ(meshes, 1u);  // nothing for the entity that went before its file was read
}

// A loop that sleeps is woken by the read that finishes: its next frame shows the scene and the
// environment image, with no frame in between.
TEST(ImmersiveAssets, a_finished_read_wakes_the_loop_and_shows_in_its_next_frame) {
  test_support::TempFolder temp;
  ASSERT_TRUE(testing::write_bytes(temp / "room.glb", testing::glb_of(testing::gltf_room())));
  ASSERT_TRUE(testing::write_hdr(temp / "sky.hdr", 64, 32, testing::direction_panorama(64, 32)));
  for (const char* file : {"room.glb", "sky.hdr"}) {
    SCOPED_TRACE(file);
    engine::app::App app;
    app.insert_resource(engine::app::FrameWake{});
    app.add_plugins(engine::transform::TransformPlugin{}, ImmersiveEnvironmentPlugin{});
    auto& world = app.world();
    const auto asset = spawn_immersive_asset(world, {"asset", (temp / file).string()});
    app.update();
    const auto& wake = world.resource<engine::app::FrameWake>();
    ASSERT_TRUE(wake.wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(1)));
    app.update();
    EXPECT_FALSE(immersive_assets_loading(world));
    const bool shown = world.has<engine::mesh::Mesh3d>(asset) || meshes_below(world, asset) > 0;
    EXPECT_TRUE(shown);
  }
}

}  // namespace
}  // namespace xr_stage::stage_plugins::immersive_environment
