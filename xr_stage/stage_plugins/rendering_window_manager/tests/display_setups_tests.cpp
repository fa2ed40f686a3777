#include "xr_stage/stage_plugins/rendering_window_manager/display_setups.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "shared/common_kox/data/cli_args.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/gpu_panel_material.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/testing/panel_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using common_kox::data::ArDisplaySetupState;
using common_kox::data::CliArgs;
using common_kox::data::RenderingWindow;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::transform::Transform;

constexpr float kPi = std::numbers::pi_v<float>;

RenderingWindow screen(std::uint32_t id, std::uint32_t w = 1920, std::uint32_t h = 1080) {
  RenderingWindow out;
  out.id = id;
  out.width = w;
  out.height = h;
  return out;
}

float turn_about_y(const glm::quat& q) {
  // The panel's normal (local -z) after the flip and the turn, projected on the floor.
  const glm::vec3 n = q * glm::vec3(0, 0, -1);
  return std::atan2(-n.x, n.z);
}

TEST(GridCellLayout, classic_three_columns_wrap_around_the_viewer) {
  const float p = 3.4333334f;
  const auto left = grid_cell_layout(0, 3, 3, screen(1), 25, false, false, 0, 0.1f);
  const auto mid = grid_cell_layout(1, 3, 3, screen(1), 25, false, false, 0, 0.1f);
  const auto right = grid_cell_layout(2, 3, 3, screen(1), 25, false, false, 0, 0.1f);
  EXPECT_NEAR(mid.transform.translation.x, p, 1e-5);
  EXPECT_NEAR(mid.transform.translation.z, -2.5f, 1e-6);
  EXPECT_NEAR(left.transform.translation.z, 0.05f, 1e-6);
  EXPECT_NEAR(right.transform.translation.z, 0.05f, 1e-6);
  EXPECT_NEAR(left.transform.translation.x, 0.8333334f, 1e-5);
  EXPECT_NEAR(right.transform.translation.x, 2 * p - 0.8333334f, 1e-5);
  EXPECT_NEAR(std::fabs(turn_about_y(left.transform.rotation)), kPi / 3, 1e-5);
  EXPECT_NE(std::signbit(turn_about_y(left.transform.rotation)),
            std::signbit(turn_about_y(right.transform.rotation)));
  EXPECT_FLOAT_EQ(mid.curvature, 0);
}

TEST(GridCellLayout, flat_cases_and_rows) {
  struct Case {
    std::int32_t index;
    std::size_t count;
    std::int32_t columns;
    bool native;
    float z;
  };
  for (const Case c : {Case{3, 4, 2, false, 0}, Case{2, 3, 1, false, -2.5f},
                       Case{5, 6, 2, false, 0}, Case{4, 9, 3, true, 0}}) {
    const auto cell =
        grid_cell_layout(c.index, c.count, c.columns, screen(1), 25, c.native, false, 0, 0.1f);
    EXPECT_NEAR(cell.transform.translation.z, c.z, 1e-6) << c.index << "/" << c.count;
    const float gy = c.native ? 0.01f : 0.05f;
    EXPECT_NEAR(cell.transform.translation.y, -(c.index / c.columns) * (1.8750001f + gy), 1e-5);
  }
  // Zero columns does not divide by zero.
  const auto cell = grid_cell_layout(3, 4, 0, screen(1), 25, false, false, 0, 0.1f);
  EXPECT_TRUE(std::isfinite(cell.transform.translation.x));
}

TEST(GridCellLayout, basic_grid_centres_rows_and_bends_them_on_one_cylinder) {
  const auto a = grid_cell_layout(0, 2, 2, screen(1), 25, false, true, 0, 0.1f);
  const auto b = grid_cell_layout(1, 2, 2, screen(1), 25, false, true, 0, 0.1f);
  EXPECT_NEAR(a.transform.translation.x, -b.transform.translation.x, 1e-6);
  EXPECT_NEAR(b.transform.translation.x, 3.4333334f / 2, 1e-5);
  const auto curved = grid_cell_layout(1, 2, 2, screen(1), 25, false, true, 1, 0.1f);
  const float rho = 6.866667f / kPi;
  EXPECT_NEAR(curved.transform.translation.x, rho * std::sin(kPi / 4), 1e-4);
  EXPECT_NEAR(curved.transform.translation.z, rho * (1 - std::cos(kPi / 4)), 1e-4);
  EXPECT_NEAR(curved.curvature, 0.485f, 1e-3);
  const auto lone = grid_cell_layout(0, 1, 1, screen(1), 25, false, true, 0.7f, 0.1f);
  EXPECT_FLOAT_EQ(lone.curvature, 0.7f);
  EXPECT_FLOAT_EQ(lone.transform.translation.x, 0);
}

class DisplaySetupTest : public ::testing::Test {
 protected:
  void SetUp() override { build(CliArgs{}, false); }
  void build(CliArgs cli, bool basic) {
    app = testing::PanelTestApp::make(cli, [basic](engine::app::App& a) {
      data::RiRididArgs args;
      args.basic_mode = basic;
      a.world().insert_resource(args);
    });
    world().add_observer([this](Trigger<data::ZoomOutCameraTrigger>, World&) { ++zoom_outs; });
  }
  World& world() { return app->world(); }
  template <class T>
  std::string raise(T trigger) {
    return testing::PanelTestApp::raise(world(), std::move(trigger));
  }
  std::vector<std::pair<Entity, Transform>> panels() {
    std::vector<std::pair<Entity, Transform>> out;
    for (auto [e, t, i] : world().query<const Transform, const data::VideoRendererInfo>())
      out.push_back({e, t});
    return out;
  }
  // No two panels' rectangles cross (grid cells lie in rows at distinct depths or x).
  void expect_apart() {
    const auto all = panels();
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        const auto d = all[i].second.translation - all[j].second.translation;
        EXPECT_TRUE(std::fabs(d.y) > 1.8f || std::hypot(d.x, d.z) > 1.6f) << i << " " << j;
      }
    }
  }
  std::unique_ptr<engine::app::App> app;
  int zoom_outs = 0;
};

TEST_F(DisplaySetupTest, fixed_grid_moves_shown_panels_and_appends_the_others) {
  raise(data::ActivateMonitorTrigger{{screen(1), screen(9)}});
  const auto before = panels();
  const Entity shown = before[0].first;
  zoom_outs = 0;
  const auto out =
      raise(data::ActivateFixedDisplaySetupTrigger{{screen(1), screen(2), screen(3)}, {1, 3}});
  const auto after = panels();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_TRUE(world().is_alive(shown));
  EXPECT_NE(out.find("Adding existing monitor 9 to grid arrangement\n"), std::string::npos);
  EXPECT_NE(out.find("Rearranging existing monitor 1 to grid position\n"), std::string::npos);
  EXPECT_NE(out.find("Arranging 4 monitors in grid\n"), std::string::npos);
  for (const auto& [e, t] : after) {
    if (world().get<data::VideoRendererInfo>(e)->rendering_window.id == 9) {
      EXPECT_NEAR(t.translation.y, -(1.8750001f + 0.05f), 1e-5);  // index 3: row 1, column 0
      EXPECT_NEAR(t.translation.x, 0.8333334f, 1e-5);  // turned outer column, moved inwards
    }
  }
  EXPECT_EQ(zoom_outs, 1);
}

TEST_F(DisplaySetupTest, every_grid_keeps_one_to_eight_panels_apart) {
  for (const bool basic : {false, true}) {
    for (std::uint32_t n = 1; n <= 8; ++n) {
      build(CliArgs{}, basic);
      std::vector<RenderingWindow> windows;
      for (std::uint32_t i = 1; i <= n; ++i) windows.push_back(screen(i));
      const auto shape = n <= 3 ? std::pair{1, static_cast<int>(n)} : std::pair{2, 3};
      raise(data::ActivateFixedDisplaySetupTrigger{windows, shape});
      world().resource_mut<data::BasicModeCurvature>().value = 0.5f;
      raise(data::RelayoutBasicModeGridTrigger{});
      ASSERT_EQ(panels().size(), n);
      SCOPED_TRACE(::testing::Message() << "basic " << basic << " n " << n);
      expect_apart();
    }
  }
}

TEST_F(DisplaySetupTest, zero_columns_fall_back_to_the_automatic_shape) {
  raise(
      data::ActivateFixedDisplaySetupTrigger{{screen(1), screen(2), screen(3), screen(4)}, {0, 0}});
  ASSERT_EQ(panels().size(), 4u);
  expect_apart();
}

TEST_F(DisplaySetupTest, saved_setup_matches_by_resolution_and_stops_when_windows_run_out) {
  ArDisplaySetupState first;
  first.rendering_window = screen(0, 2560, 1440);
  first.transform.translation = {1, 2, 3};
  first.curvature = 0.3f;
  first.corner_radius = 0.2f;
  ArDisplaySetupState second;
  second.rendering_window = screen(0, 3840, 2160);
  second.transform.translation = {-1, 0, -3};
  ArDisplaySetupState third = second;
  engine::assets::init_asset<data::GpuPanelMaterial>(*app);  // the saved radius rounds the panel
  raise(data::ActivateRiRididDisplaySetupTrigger{
      "desk", {first, second, third}, {screen(1, 1920, 1080), screen(2, 2560, 1440)}});
  const auto all = panels();
  ASSERT_EQ(all.size(), 2u);
  for (const auto& [e, t] : all) {
    const auto* info = world().get<data::VideoRendererInfo>(e);
    const auto* material = world().get<engine::render::MeshMaterial3d<data::GpuPanelMaterial>>(e);
    ASSERT_NE(material, nullptr);
    const auto* params = world().resource<engine::assets::Assets<data::GpuPanelMaterial>>().get(
        material->handle.id());
    ASSERT_NE(params, nullptr);
    EXPECT_FLOAT_EQ(params->params.corner_radius, info->rendering_window.id == 2 ? 0.2f : 0.015f);
    if (info->rendering_window.id == 2) {
      EXPECT_EQ(t.translation, glm::vec3(1, 2, 3));
      EXPECT_FLOAT_EQ(info->curvature, 0.3f);
    } else {
      EXPECT_EQ(t.translation, glm::vec3(-1, 0, -3));
    }
  }
  EXPECT_EQ(zoom_outs, 1);
}

TEST_F(DisplaySetupTest, basic_relayout_runs_only_in_basic_mode_and_rebuilds_meshes) {
  raise(data::ActivateMonitorTrigger{{screen(1), screen(2)}});
  const auto before = panels();
  world().resource_mut<data::BasicModeCurvature>().value = 1;
  raise(data::RelayoutBasicModeGridTrigger{});
  EXPECT_EQ(panels(), before);

  build(CliArgs{}, true);
  raise(data::ActivateMonitorTrigger{{screen(1), screen(2)}});
  world().resource_mut<data::BasicModeCurvature>().value = 1;
  raise(data::RelayoutBasicModeGridTrigger{});
  for (const auto& [e, t] : panels()) {
    const auto* info = world().get<data::VideoRendererInfo>(e);
    EXPECT_NEAR(info->curvature, 0.485f, 1e-3);
    const auto* mesh =
        world().resource<engine::assets::Assets<engine::mesh::Mesh>>().get(info->mesh.id());
    ASSERT_NE(mesh, nullptr);
    EXPECT_LT(mesh->compute_aabb().min.z, -0.1f);  // bent
  }
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
