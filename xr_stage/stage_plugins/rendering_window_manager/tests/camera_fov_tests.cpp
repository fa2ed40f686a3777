#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/transform/transform.h"
#include "engine/window/window.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/testing/panel_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

namespace fs = std::filesystem;
using common_kox::data::CliArgs;
using common_kox::data::RenderingWindow;
using engine::ecs::Entity;
using engine::transform::Transform;
using Settings = persistent_store::Persistent<data::AppSettings>;

RenderingWindow screen(std::uint32_t id) {
  RenderingWindow out;
  out.id = id;
  out.width = 1920;
  out.height = 1080;
  return out;
}

class CameraFovTest : public ::testing::Test {
 protected:
  void SetUp() override { build(CliArgs{}); }
  void build(CliArgs cli) {
    fs::remove_all(dir);
    app = testing::PanelTestApp::make(cli, [&](engine::app::App& a) {
      a.world().insert_resource(
          persistent_store::init_persistent(dir.string(), "app_settings", data::AppSettings{}));
    });
    camera = world().spawn(engine::render::Camera{}, engine::render::Camera3d{},
                           engine::render::Projection{}, Transform::from_xyz(0, 0, 5));
  }
  engine::ecs::World& world() { return app->world(); }
  template <class T>
  void raise(T t) {
    testing::PanelTestApp::raise(world(), std::move(t));
  }
  // A panel placed by hand, as a layout would leave it.
  Entity panel(std::uint32_t id, glm::vec3 at) {
    raise(data::ActivateMonitorTrigger{{screen(id)}});
    for (auto [e, info] : world().query<const data::VideoRendererInfo>()) {
      if (info.rendering_window.id == id) {
        world().get_mut<Transform>(e)->translation = at;
        return e;
      }
    }
    return Entity::placeholder();
  }
  float stored_fov() { return world().resource<Settings>().get().camera_fov_angle; }

  test_support::TempFolder temp;

  fs::path dir = temp.path();
  std::unique_ptr<engine::app::App> app;
  Entity camera;
};

TEST_F(CameraFovTest, doubling_the_angle_doubles_sizes_and_distance_and_sets_the_cameras) {
  const Entity p = panel(1, {0, 0, -5});
  raise(data::UpdateCameraFovTrigger{50});
  const auto* info = world().get<data::VideoRendererInfo>(p);
  EXPECT_NEAR(info->size.x, 6.6666670f, 1e-5);
  EXPECT_NEAR(info->size.y, 3.75f, 1e-5);
  EXPECT_FLOAT_EQ(world().get<Transform>(p)->translation.z, -10);
  const auto* mesh =
      world().resource<engine::assets::Assets<engine::mesh::Mesh>>().get(info->mesh.id());
  const auto box = mesh->compute_aabb();
  EXPECT_NEAR(box.max.x - box.min.x, 6.666667f, 1e-4);
  const auto& proj = std::get<engine::render::PerspectiveProjection>(
      world().get<engine::render::Projection>(camera)->kind);
  EXPECT_NEAR(proj.fov, 50 * 0.017453292f, 1e-6);
  EXPECT_FLOAT_EQ(stored_fov(), 50);
  // The stored angle again: ratio 1, distance stays.
  raise(data::UpdateCameraFovTrigger{50});
  EXPECT_FLOAT_EQ(world().get<Transform>(p)->translation.z, -10);
}

TEST_F(CameraFovTest, native_keeps_distances_and_updates_baselines) {
  CliArgs cli;
  cli.use_native_3dof = true;
  build(cli);
  // Fitted to z = -6 from its unfitted place at z = -5.
  const Entity p = panel(1, {0, 0, -6});
  world().insert(p, data::NativeViewportBaseline{{1, 1}, {0, 0, -5}});
  raise(data::UpdateCameraFovTrigger{50});
  EXPECT_FLOAT_EQ(world().get<Transform>(p)->translation.z, -5);
  // Laid out from the unfitted place, so the next fit does not scale a fitted one again.
  EXPECT_FLOAT_EQ(world().get<data::NativeViewportBaseline>(p)->translation.z, -5);
  EXPECT_NEAR(world().get<data::NativeViewportBaseline>(p)->size.x, 6.666667f, 1e-5);
}

TEST_F(CameraFovTest, native_fits_the_panels_again_in_the_next_frame) {
  CliArgs cli;
  cli.use_native_3dof = true;
  build(cli);
  engine::window::Window w;
  w.resolution.set_physical_resolution(1920, 1080);
  world().spawn(std::move(w), engine::window::PrimaryWindow{});
  const Entity p = panel(1, {0, 0, -5});
  const auto update = [&] {
    ::test_support::capture_stdout();
    app->update();
    ::test_support::captured_stdout();
  };
  update();
  ASSERT_TRUE(world().resource<NativeViewportFitTracker>().last_window_size.has_value());
  raise(data::UpdateCameraFovTrigger{50});
  EXPECT_FALSE(world().resource<NativeViewportFitTracker>().last_window_size.has_value());
  update();
  EXPECT_EQ(world().resource<NativeViewportFitTracker>().last_window_size, std::pair(1920u, 1080u));
  // A 16:9 panel in a 16:9 window fills 98 % of the view height at the new angle.
  const float visible_h = std::tan(25 * 0.017453292f) * 10;
  EXPECT_NEAR(world().get<data::VideoRendererInfo>(p)->size.y, 0.98f * visible_h, 1e-3);
}

TEST_F(CameraFovTest, angles_that_would_break_the_layout_are_refused) {
  const Entity p = panel(1, {0, 0, -5});
  for (const float bad :
       {0.0f, -10.0f, 1.0f, 170.0f, 180.0f, std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity()}) {
    raise(data::UpdateCameraFovTrigger{bad});
    EXPECT_FLOAT_EQ(stored_fov(), 25) << bad;
    EXPECT_FLOAT_EQ(world().get<Transform>(p)->translation.z, -5) << bad;
  }
  raise(data::UpdateCameraFovTrigger{169.5f});
  EXPECT_FLOAT_EQ(stored_fov(), 169.5f);
}

TEST_F(CameraFovTest, a_stored_angle_that_cannot_be_used_gives_the_default_size) {
  for (const float bad : {0.0f, -5.0f, 200.0f}) {  // a settings file cannot hold a NaN
    // As a hand-edited settings file would hold it.
    ASSERT_TRUE(world().resource_mut<Settings>().update(
        [&](data::AppSettings& s) { s.camera_fov_angle = bad; }));
    EXPECT_FLOAT_EQ(stored_camera_fov(world()), 25) << bad;
    const Entity p = panel(7, {0, 0, -5});
    const auto* info = world().get<data::VideoRendererInfo>(p);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(std::isfinite(info->size.x) && info->size.x > 0) << bad;
    EXPECT_FLOAT_EQ(info->size.x, panel_world_size(screen(7), 25).first) << bad;
  }
}

TEST_F(CameraFovTest, zoom_out_frames_the_panels_and_skips_what_it_cannot_frame) {
  raise(data::ZoomOutCameraTrigger{});  // no panel: the camera stays
  EXPECT_EQ(world().get<Transform>(camera)->translation, glm::vec3(0, 0, 5));
  panel(1, {0, 0, -5});
  panel(2, {2, 0, -5});
  raise(data::ZoomOutCameraTrigger{});
  EXPECT_EQ(world().get<Transform>(camera)->translation, glm::vec3(1, 0, 3));
  world().spawn(engine::render::Camera{}, Transform::from_xyz(9, 9, 9));
  raise(data::ZoomOutCameraTrigger{});
  EXPECT_EQ(world().get<Transform>(camera)->translation, glm::vec3(1, 0, 3));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
