#include "xr_stage/stage_plugins/rendering_window_manager/panel_highlight.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/gizmos.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"
#include "xr_stage/testing/panel_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

namespace fs = std::filesystem;
using engine::ecs::Entity;
using engine::transform::Transform;

data::VideoRendererInfo info(float w, float h, float c) {
  data::VideoRendererInfo out;
  out.size = {w, h};
  out.curvature = c;
  return out;
}

TEST(PanelOutline, follows_the_mesh_subdivision_and_lies_on_the_edges) {
  for (const auto& [w, c, segments] :
       {std::tuple{0.3f, 0.0f, 4u}, {5.0f, 1.0f, 50u}, {10.0f, 1.0f, 64u}}) {
    const auto o = panel_outline(Transform{}, info(w, 1, c));
    EXPECT_EQ(o.top.size(), segments + 1) << w;
    const auto mesh = curved_panel_mesh(w, 1, c);
    EXPECT_NEAR(o.bottom.front().x, mesh.positions.front().x, 1e-5);
    EXPECT_NEAR(o.bottom.back().z, mesh.positions[segments].z, 1e-5);
  }
  Transform moved = Transform::from_xyz(1, 2, 3);
  moved.rotation = panel_flip_rotation();
  const auto o = panel_outline(moved, info(2, 1, 0));
  EXPECT_NEAR(o.top.front().y, 2 - 0.5f, 1e-5);  // the half turn puts the top edge below
}

class HighlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = testing::PanelTestApp::make({}, [&](engine::app::App& a) {
      a.world().init_resource<engine::render::Gizmos>();
      a.world().insert_resource(
          persistent_store::init_persistent(dir.string(), "app_settings", data::AppSettings{}));
    });
    engine::render::PerspectiveProjection p;
    p.aspect_ratio = 16.0f / 9.0f;
    camera =
        app->world().spawn(engine::render::Camera3d{}, engine::render::Projection::perspective(p),
                           Transform::from_xyz(0, 0, 5));
  }
  Entity panel(glm::vec3 at) {
    return app->world().spawn(Transform::from_translation(at), info(3, 2, 0), GpuVideoRenderer{});
  }
  const data::AppState& state() { return app->world().resource<data::AppState>(); }
  test_support::TempFolder temp;
  fs::path dir = temp.path();
  std::unique_ptr<engine::app::App> app;
  Entity camera;
};

TEST_F(HighlightTest, outlines_only_a_live_grabbed_panel) {
  const Entity p = panel({0, 0, 0});
  app->update();
  EXPECT_TRUE(app->world().resource<engine::render::Gizmos>().vertices().empty());
  app->world().resource_mut<data::AppState>().grabbed_panel = p;
  app->update();
  // Two sides and two strips of 4 segments, two vertices a line.
  EXPECT_EQ(app->world().resource<engine::render::Gizmos>().vertices().size(), (2 + 8) * 2u);
  app->world().resource_mut<engine::render::Gizmos>().clear();
  app->world().despawn(p);
  app->update();
  EXPECT_TRUE(app->world().resource<engine::render::Gizmos>().vertices().empty());
}

TEST_F(HighlightTest, the_hint_is_asked_for_only_when_screens_exist_and_none_is_in_view) {
  app->update();
  EXPECT_FALSE(state().show_recenter_hint);  // no screen at all
  const Entity p = panel({0, 0, 0});
  app->update();
  EXPECT_FALSE(state().show_recenter_hint);
  EXPECT_TRUE(state().screens_in_view);
  app->world().get_mut<Transform>(p)->translation = {0, 0, 20};  // behind the camera
  app->update();
  EXPECT_TRUE(state().show_recenter_hint);
  app->world()
      .resource_mut<persistent_store::Persistent<data::AppSettings>>()
      .get_mut()
      .should_show_recenter_hint = false;
  app->update();
  EXPECT_FALSE(state().show_recenter_hint);
}

TEST_F(HighlightTest, web_windows_count_as_screens_with_their_curved_edges) {
  stage_plugins::web_window_manager::WebWindowRoot web;
  web.width = 3;
  web.height = 2;
  const Entity w = app->world().spawn(Transform::from_xyz(0, 0, 20), web);  // behind the camera
  app->update();
  EXPECT_TRUE(state().show_recenter_hint);
  // Right of the view with only its flat left edge inside.
  const float half_view =
      std::tan(engine::render::PerspectiveProjection{}.fov * 0.5f) * 5 * 16.0f / 9.0f;
  app->world().get_mut<Transform>(w)->translation = {half_view + 1.45f, 0, 0};
  app->update();
  EXPECT_FALSE(state().show_recenter_hint);
  // Bent into a half circle, that edge moves 1.5 − 3/π inwards and leaves the view.
  app->world().get_mut<web_window_manager::WebWindowRoot>(w)->curvature = 1;
  app->update();
  EXPECT_TRUE(state().show_recenter_hint);
  EXPECT_FALSE(state().screens_in_view);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
