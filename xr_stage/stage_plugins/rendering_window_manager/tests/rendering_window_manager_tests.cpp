#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/assets/assets.h"
#include "engine/ecs/hierarchy.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/transform/transform.h"
#include "platform/fake/fake_desktop_windows.h"
#include "platform/fake/fake_monitors.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/stage_plugins/input_controller/input_controllable_entity.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"
#include "xr_stage/testing/panel_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

namespace fs = std::filesystem;
using common_kox::data::CliArgs;
using common_kox::data::RenderingWindow;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::transform::Transform;

RenderingWindow screen(std::uint32_t id, std::uint32_t w = 1920, std::uint32_t h = 1080) {
  RenderingWindow out;
  out.id = id;
  out.name = "screen " + std::to_string(id);
  out.width = w;
  out.height = h;
  return out;
}

struct Panel {
  Entity entity;
  Transform transform;
  data::VideoRendererInfo info;
};

class RenderingWindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { build(CliArgs{}); }

  void build(CliArgs cli) {
    app = testing::PanelTestApp::make(cli, [](engine::app::App& a) {
      a.world().insert_resource(data::AppCursorLockState{});
      a.world().insert_resource(data::WindowHandleDragState{});
    });
    world().spawn(engine::render::Camera3d{}, Transform::from_xyz(0, 0, 5));
    world().add_observer([this](Trigger<data::ZoomOutCameraTrigger>, World&) { ++zoom_outs; });
    world().add_observer([this](Trigger<data::SyncDisplayPositionsTrigger>, World&) { ++syncs; });
  }

  World& world() { return app->world(); }

  void activate(std::vector<RenderingWindow> windows) {
    out += testing::PanelTestApp::raise(world(), data::ActivateMonitorTrigger{std::move(windows)});
  }
  void deactivate(RenderingWindow window) {
    out += testing::PanelTestApp::raise(world(), data::DeactivateMonitorTrigger{std::move(window)});
  }

  std::vector<Panel> panels() {
    std::vector<Panel> result;
    for (auto [e, t, info] : world().query<const Transform, const data::VideoRendererInfo>()) {
      result.push_back({e, t, info});
    }
    return result;
  }
  const engine::assets::Assets<engine::mesh::Mesh>& meshes() {
    return world().resource<engine::assets::Assets<engine::mesh::Mesh>>();
  }
  const engine::assets::Assets<engine::render::Image>& images() {
    return world().resource<engine::assets::Assets<engine::render::Image>>();
  }

  std::unique_ptr<engine::app::App> app;
  int zoom_outs = 0;
  int syncs = 0;
  std::string out;
};

// Two panels overlap when their horizontal extents cross on the same circle.
bool overlap(const Panel& a, const Panel& b) {
  const float dx = std::fabs(a.transform.translation.x - b.transform.translation.x);
  const float dz = std::fabs(a.transform.translation.z - b.transform.translation.z);
  return std::hypot(dx, dz) < (a.info.size.x + b.info.size.x) / 2;
}

TEST_F(RenderingWindowManagerTest,
       opening_two_windows_places_them_apart_with_their_chrome_and_zooms_out) {
  activate({screen(1), screen(2, 1080, 1920)});
  const auto open = panels();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_FALSE(overlap(open[0], open[1]));
  for (const auto& p : open) {
    EXPECT_TRUE(world().has<GpuVideoRenderer>(p.entity));
    EXPECT_TRUE(world().has<input_controller::InputControllableEntity>(p.entity));
    EXPECT_NE(meshes().get(p.info.mesh.id()), nullptr);
    EXPECT_NE(images().get(p.info.image.id()), nullptr);
    EXPECT_FLOAT_EQ(p.info.curvature, 0);
    // In front of the camera, facing it with the half turn about x.
    EXPECT_LT(p.transform.translation.z, 5);
    const glm::vec3 facing = p.transform.rotation * glm::vec3(0, 0, -1);
    const glm::vec3 to_camera = glm::normalize(glm::vec3(0, 0, 5) - p.transform.translation);
    EXPECT_NEAR(glm::dot(facing, to_camera), 1, 1e-4);
    EXPECT_NEAR((p.transform.rotation * glm::vec3(0, 1, 0)).y, -1, 1e-4);
    const auto kids = world().children_of(p.entity);
    ASSERT_EQ(kids.size(), 1u);
    const auto* bar = world().get<RenderingChromeBar>(kids[0]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->panel, p.entity);
    EXPECT_EQ(world().children_of(kids[0]).size(), 4u);  // the notch, the title and two buttons
  }
  const auto by_id = [&](std::uint32_t id) {
    for (const auto& p : open)
      if (p.info.rendering_window.id == id) return p.info;
    return data::VideoRendererInfo{};
  };
  EXPECT_FLOAT_EQ(by_id(1).size.x, 3.3333335f);
  EXPECT_FLOAT_EQ(by_id(2).size.y, 3.3333335f);
  EXPECT_EQ(by_id(2).pixel_width, 1080u);
  EXPECT_EQ(zoom_outs, 1);
  EXPECT_EQ(syncs, 0);
  EXPECT_NE(out.find("Activating Monitor: "), std::string::npos);
}

TEST_F(RenderingWindowManagerTest,
       a_found_capture_target_sets_the_pixel_size_and_a_missing_one_is_said) {
  // Monitor 1 is listed at 2560 x 1440; monitor 2 is not listed at all.
  test_support::ScopedFacility scope{
      platform::set_monitor_facility,
      std::make_shared<platform::FakeMonitorFacility>(std::vector{
          platform::MonitorInfo{.id = 1, .device_name = "DP-1", .rect = {0, 0, 2560, 1440}}})};
  {
    test_support::ScopedFacility<platform::DesktopWindows> windows{
        platform::set_desktop_windows, std::make_shared<platform::FakeDesktopWindows>()};
    activate({screen(1, 1280, 720), screen(2, 1280, 720)});
  }
  const auto open = panels();
  ASSERT_EQ(open.size(), 2u);
  for (const auto& p : open) {
    // The panel's world size follows the record either way; only its pixels follow the target.
    EXPECT_FLOAT_EQ(p.info.size.x / p.info.size.y, 1280.0f / 720.0f);
    if (p.info.rendering_window.id == 1) {
      // 1080p caps the listed monitor's 2560 x 1440 at 1920 wide.
      EXPECT_EQ(p.info.pixel_width, 1920u);
      EXPECT_EQ(p.info.pixel_height, 1080u);
    } else {
      EXPECT_EQ(p.info.pixel_width, 1280u);
      EXPECT_EQ(p.info.pixel_height, 720u);
    }
  }
  EXPECT_NE(out.find("Output frame size: 1920 x 1080, Rendering frame size: 1280 x 720\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Target not found for screen capture\n"), std::string::npos) << out;
}

TEST_F(RenderingWindowManagerTest, single_activations_neither_follow_up_nor_land_on_open_panels) {
  for (std::uint32_t id = 1; id <= 4; ++id) activate({screen(id)});
  const auto open = panels();
  ASSERT_EQ(open.size(), 4u);
  for (std::size_t i = 0; i < open.size(); ++i) {
    for (std::size_t j = i + 1; j < open.size(); ++j)
      EXPECT_FALSE(overlap(open[i], open[j])) << i << j;
  }
  EXPECT_EQ(zoom_outs, 0);
}

TEST_F(RenderingWindowManagerTest, new_panels_make_room_for_web_windows) {
  // A web window straight ahead where the first panel would go.
  stage_plugins::web_window_manager::WebWindowRoot web;
  web.width = 3.3333335f;
  web.height = 1.875f;
  world().spawn(Transform::from_xyz(0, 1, 0), web);
  activate({screen(1)});
  const auto open = panels();
  ASSERT_EQ(open.size(), 1u);
  const Panel web_panel{Entity::placeholder(), Transform::from_xyz(0, 1, 0), open[0].info};
  EXPECT_FALSE(overlap(open[0], web_panel));
  EXPECT_NEAR(open[0].transform.translation.y, 1, 1e-5);  // beside it, at its height
}

TEST_F(RenderingWindowManagerTest, reactivating_a_window_replaces_its_panel_in_place_and_flat) {
  world().resource_mut<data::BasicModeCurvature>().value = 1;
  activate({screen(7)});
  const auto first = panels().at(0);
  EXPECT_GT(first.info.curvature, 0.001f);
  world().resource_mut<data::AppState>().grabbed_panel = first.entity;
  activate({screen(7)});
  const auto open = panels();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_NE(open[0].entity, first.entity);
  EXPECT_FALSE(world().is_alive(first.entity));
  EXPECT_EQ(open[0].transform, first.transform);
  EXPECT_FLOAT_EQ(open[0].info.curvature, 0);
  EXPECT_EQ(meshes().get(first.info.mesh.id()), nullptr);
  EXPECT_EQ(images().get(first.info.image.id()), nullptr);
  EXPECT_FALSE(world().resource<data::AppState>().grabbed_panel.has_value());
}

TEST_F(RenderingWindowManagerTest,
       deactivation_closes_every_panel_of_the_window_and_its_references) {
  activate({screen(3), screen(4)});
  activate({screen(3)});  // replaced, still one panel for 3
  // A second panel of the same id, as a display setup may open.
  activate({screen(4)});
  auto open = panels();
  ASSERT_EQ(open.size(), 2u);
  const auto three = open[0].info.rendering_window.id == 3 ? open[0] : open[1];
  auto& lock = world().resource_mut<data::AppCursorLockState>();
  lock.active = true;
  lock.locked_panel = three.entity;
  world().resource_mut<data::WindowHandleDragState>().entity = three.entity;
  world().resource_mut<data::WindowHandleDragState>().active = true;
  const auto bar = world().children_of(three.entity)[0];

  deactivate(screen(3));
  open = panels();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].info.rendering_window.id, 4u);
  EXPECT_FALSE(world().is_alive(bar));
  EXPECT_FALSE(world().resource<data::AppCursorLockState>().active);
  EXPECT_FALSE(world().resource<data::AppCursorLockState>().locked_panel.has_value());
  EXPECT_FALSE(world().resource<data::WindowHandleDragState>().entity.has_value());
  EXPECT_EQ(meshes().get(three.info.mesh.id()), nullptr);
  EXPECT_NE(out.find("Monitor Deactivated: 3\nRemoving Entity "), std::string::npos);

  out.clear();
  deactivate(screen(99));
  EXPECT_EQ(out, "Monitor Deactivated: 99\n");
  EXPECT_EQ(panels().size(), 1u);
}

TEST_F(RenderingWindowManagerTest, empty_requests_and_zero_sized_windows_open_nothing) {
  activate({});
  activate({screen(1, 0, 1080), screen(2, 1920, 0)});
  EXPECT_TRUE(panels().empty());
  EXPECT_EQ(zoom_outs, 1);  // two were asked for; the follow-up still runs and finds nothing
}

TEST_F(RenderingWindowManagerTest,
       with_native_3dof_and_auto_sync_two_windows_sync_and_ask_for_a_fit) {
  CliArgs cli;
  cli.use_native_3dof = true;
  build(cli);
  test_support::TempFolder temp;
  const auto dir = temp.path();
  fs::remove_all(dir);
  world().insert_resource(
      persistent_store::init_persistent(dir.string(), "app_settings", data::AppSettings{}));
  world().resource_mut<NativeViewportFitTracker>().last_window_size = std::pair{800u, 600u};
  activate({screen(1), screen(2)});
  EXPECT_EQ(syncs, 1);
  EXPECT_EQ(zoom_outs, 0);
  EXPECT_FALSE(world().resource<NativeViewportFitTracker>().last_window_size.has_value());
  fs::remove_all(dir);
}

TEST_F(RenderingWindowManagerTest, chrome_bar_follows_the_panel_size) {
  test_support::TempFolder temp;
  const auto dir = temp.path();
  fs::remove_all(dir);
  data::AppSettings settings;
  settings.camera_fov_angle = 45;
  world().insert_resource(
      persistent_store::init_persistent(dir.string(), "app_settings", settings));
  activate({screen(1)});
  const auto p = panels().at(0);
  EXPECT_FLOAT_EQ(p.info.size.x, 6.0f);
  EXPECT_FLOAT_EQ(p.info.size.y, 3.375f);
  const auto bar = world().children_of(p.entity)[0];
  const auto* mesh = meshes().get(world().get<engine::mesh::Mesh3d>(bar)->handle.id());
  ASSERT_NE(mesh, nullptr);
  const auto box = mesh->compute_aabb();
  EXPECT_NEAR(box.max.x - box.min.x, 0.6f, 1e-5);
  EXPECT_NEAR(box.max.y - box.min.y, 0.095f, 1e-5);
  const auto* t = world().get<Transform>(bar);
  EXPECT_NEAR(t->translation.y, -(3.375f / 2 + 0.035f * 2.5f), 1e-5);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
