#include "xr_stage/stage_plugins/rendering_window_manager/native_fit.h"

#include <gtest/gtest.h>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/transform/transform.h"
#include "engine/window/events.h"
#include "engine/window/window.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/test_support/captured_stdout.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/testing/panel_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using engine::ecs::Entity;
using engine::transform::Transform;

class NativeFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common_kox::data::CliArgs cli;
    cli.use_native_3dof = true;
    app = testing::PanelTestApp::make(cli);
    engine::window::Window w;
    w.resolution.set_physical_resolution(1920, 1080);
    window = app->world().spawn(std::move(w), engine::window::PrimaryWindow{});
    camera = app->world().spawn(engine::render::Camera{}, Transform::from_xyz(3, 3, 3));
  }
  Entity panel(glm::vec3 at, glm::vec2 size) {
    data::VideoRendererInfo info;
    info.size = size;
    info.mesh = app->world().resource_mut<engine::assets::Assets<engine::mesh::Mesh>>().add(
        curved_panel_mesh(size.x, size.y, 0));
    return app->world().spawn(Transform::from_translation(at), std::move(info),
                              data::NativeViewportBaseline{size, at});
  }
  void update() {
    ::test_support::capture_stdout();
    app->update();
    out = ::test_support::captured_stdout();
  }
  std::unique_ptr<engine::app::App> app;
  Entity window;
  Entity camera;
  std::string out;
};

TEST_F(NativeFitTest, one_panel_fills_the_view_and_the_camera_goes_home) {
  const Entity p = panel({0, 0, 0}, {3.3333335f, 1.8750001f});
  update();
  const auto* info = app->world().get<data::VideoRendererInfo>(p);
  EXPECT_NEAR(info->size.x, 3.862f, 2e-3);
  EXPECT_NEAR(info->size.y, 2.173f, 2e-3);
  EXPECT_EQ(app->world().get<Transform>(camera)->translation, glm::vec3(0, 0, 5));
  EXPECT_NE(out.find("Fixed display viewport fit: window=1920x1080, aspect=1.78, bbox=3.33x1.88, "
                     "visible=3.94x2.22, scale=1.159"),
            std::string::npos);
  EXPECT_EQ(app->world().resource<NativeViewportFitTracker>().last_window_size,
            std::pair(1920u, 1080u));
  // Same size, no resize: no fit.
  update();
  EXPECT_TRUE(out.empty());
  // A resize to the same size still fits.
  app->world().write_message(engine::window::WindowResized{window, 1920, 1080});
  update();
  EXPECT_FALSE(out.empty());
}

TEST_F(NativeFitTest, side_by_side_panels_are_centred_and_a_zero_height_window_is_skipped) {
  const Entity a = panel({1.6666667f, 0, -5}, {3.3333335f, 1.8750001f});
  const Entity b = panel({5.2f, 0, -5}, {3.3333335f, 1.8750001f});
  app->world().get_mut<engine::window::Window>(window)->resolution.set_physical_resolution(1920, 0);
  update();
  EXPECT_TRUE(out.empty());
  app->world().get_mut<engine::window::Window>(window)->resolution.set_physical_resolution(1920,
                                                                                           1080);
  update();
  const float xa = app->world().get<Transform>(a)->translation.x;
  const float xb = app->world().get<Transform>(b)->translation.x;
  EXPECT_NEAR(xa, -xb, 1e-5);
  EXPECT_LT(app->world().get<Transform>(a)->translation.z, 0);
}

TEST_F(NativeFitTest, a_reopened_window_comes_back_where_the_fit_put_it) {
  app->world().insert_resource(data::AppState{});
  app->world().insert_resource(data::AppCursorLockState{});
  common_kox::data::CliArgs cli;
  cli.use_native_3dof = true;
  app->world().insert_resource(cli);
  const auto screen = [](std::uint32_t id) {
    common_kox::data::RenderingWindow w;
    w.id = id;
    w.width = 1920;
    w.height = 1080;
    return w;
  };
  const auto place_of = [&](std::uint32_t id) {
    for (auto [e, t, info] : app->world().query<const Transform, const data::VideoRendererInfo>()) {
      if (info.rendering_window.id == id) return t.translation;
    }
    return glm::vec3(-1000);
  };
  ::test_support::capture_stdout();
  app->world().trigger(data::ActivateMonitorTrigger{{screen(1), screen(2)}});
  ::test_support::captured_stdout();
  update();
  ASSERT_FALSE(out.empty()) << "the two panels were fitted";
  const glm::vec3 fitted = place_of(1);
  ASSERT_NE(fitted, glm::vec3(-1000));
  ::test_support::capture_stdout();
  app->world().trigger(data::ActivateMonitorTrigger{{screen(1)}});
  ::test_support::captured_stdout();
  update();
  update();
  // Fitted again from where it stood before any fit, not from its fitted place.
  const glm::vec3 again = place_of(1);
  EXPECT_NEAR(again.x, fitted.x, 1e-4);
  EXPECT_NEAR(again.y, fitted.y, 1e-4);
  EXPECT_NEAR(again.z, fitted.z, 1e-4);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
