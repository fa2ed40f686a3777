#include "xr_stage/data/app_triggers.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/transform/transform.h"
#include "engine/window/window.h"
#include "platform/fake/fake_monitors.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/testing/panel_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

namespace fs = std::filesystem;
using common_kox::data::RenderingWindow;
using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::transform::Transform;

template <class... T>
struct TriggerList {
  static constexpr std::size_t size = sizeof...(T);
};
using AppTriggers =
    TriggerList<data::ActivateMonitorTrigger, data::DeactivateMonitorTrigger,
                data::ActivateFixedDisplaySetupTrigger, data::ActivateRiRididDisplaySetupTrigger,
                data::UpdateCameraFovTrigger, data::ShowPopupTrigger, data::LaunchWebAppTrigger,
                data::CloseWebAppTrigger, data::SetupCameraTrigger, data::ResetDisplaysTrigger,
                data::ZoomOutCameraTrigger, data::SyncDisplayPositionsTrigger,
                data::FitDisplaysToViewportTrigger, data::RelayoutBasicModeGridTrigger,
                data::InitialRenderingMonitorsTrigger, data::OpenAppLauncherTrigger,
                data::CloseAppLauncherTrigger, data::ToggleAppLauncherTrigger,
                data::RefreshAppLauncherTrigger, data::OpenWebAppsSettingsTrigger,
                data::OpenLinuxAppLauncherTrigger, data::CloseLinuxAppLauncherTrigger,
                data::ToggleLinuxAppLauncherTrigger, data::NextLinuxAppLauncherPageTrigger,
                data::PrevLinuxAppLauncherPageTrigger, data::OpenLinuxAppsSettingsTrigger>;
static_assert(AppTriggers::size == 26);

RenderingWindow screen(std::uint32_t id) {
  RenderingWindow out;
  out.id = id;
  out.name = "screen " + std::to_string(id);
  out.width = 1920;
  out.height = 1080;
  return out;
}

// Raises `value` with a trigger command, as systems and observers do, and returns what each of
// two observers of its type received.
template <class T>
std::vector<T> raise_to_two_observers(T value) {
  World world;
  std::vector<T> first;
  std::vector<T> second;
  world.add_observer([&](Trigger<T> t) { first.push_back(t.event()); });
  world.add_observer([&](Trigger<T> t) { second.push_back(t.event()); });
  world.commands().trigger(std::move(value));
  EXPECT_TRUE(first.empty()) << "ran before the commands were applied";
  world.flush();
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(second.size(), 1u);
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

template <class... T>
void every_unit_trigger_reaches_its_observers(TriggerList<T...>) {
  (
      [] {
        if constexpr (std::is_empty_v<T>) {
          SCOPED_TRACE(typeid(T).name());
          raise_to_two_observers(T{});
        }
      }(),
      ...);
}

TEST(AppTriggers, every_trigger_reaches_every_observer_of_its_type_with_its_data) {
  every_unit_trigger_reaches_its_observers(AppTriggers{});

  for (const auto& got :
       raise_to_two_observers(data::ActivateMonitorTrigger{{screen(1), screen(2)}})) {
    ASSERT_EQ(got.monitors.size(), 2u);
    EXPECT_EQ(got.monitors[1], screen(2));
  }
  for (const auto& got : raise_to_two_observers(data::DeactivateMonitorTrigger{screen(5)})) {
    EXPECT_EQ(got.window, screen(5));
  }
  for (const auto& got :
       raise_to_two_observers(data::ActivateFixedDisplaySetupTrigger{{screen(1)}, {2, 3}})) {
    EXPECT_EQ(got.row_column, std::pair(2, 3));
  }
  data::ActivateRiRididDisplaySetupTrigger setup{"desk", {{}}, {screen(4)}};
  setup.states[0].curvature = 0.5f;
  for (const auto& got : raise_to_two_observers(setup)) {
    EXPECT_EQ(got.name, "desk");
    EXPECT_EQ(got.states, setup.states);
    EXPECT_EQ(got.monitors, setup.monitors);
  }
  for (const auto& got : raise_to_two_observers(data::UpdateCameraFovTrigger{42.5f})) {
    EXPECT_FLOAT_EQ(got.fov, 42.5f);
  }
  for (const auto& got : raise_to_two_observers(
           data::ShowPopupTrigger{"Glasses connected", data::PopupKind::Error})) {
    EXPECT_EQ(got.message, "Glasses connected");
    EXPECT_EQ(static_cast<int>(got.kind), 2);
  }
  // Both the web-window manager and the launcher observe a launch.
  const data::WebAppDefinition app{
      "docs", "Docs", "https://example.org/docs", "D", {0.1f, 0.2f, 0.3f}};
  for (const auto& got : raise_to_two_observers(data::LaunchWebAppTrigger{app})) {
    EXPECT_EQ(got.web_app, app);
  }
  World other;
  const Entity root = other.spawn();
  for (const auto& got : raise_to_two_observers(data::CloseWebAppTrigger{root})) {
    EXPECT_EQ(got.entity, root);
  }
  data::SetupCameraTrigger camera;
  camera.window.title = "AR space";
  for (const auto& got : raise_to_two_observers(camera)) {
    EXPECT_EQ(got.window.title, "AR space");
    EXPECT_EQ(got.monitor, Entity::placeholder());
  }
}

// The panel module's observers, registered by its plugin, each reached by its own trigger.
class PanelTriggersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(dir);
    app = testing::PanelTestApp::make({}, [&](engine::app::App& a) {
      a.world().insert_resource(data::AppCursorLockState{});
      a.world().insert_resource(data::WindowHandleDragState{});
      data::RiRididArgs args;
      args.basic_mode = true;
      a.world().insert_resource(args);
      a.world().insert_resource(
          persistent_store::init_persistent(dir.string(), "app_settings", data::AppSettings{}));
    });
    camera = world().spawn(engine::render::Camera{}, engine::render::Camera3d{},
                           engine::render::Projection{}, Transform::from_xyz(0, 0, 5));
    engine::window::Window w;
    w.resolution.set_physical_resolution(1920, 1080);
    world().spawn(std::move(w), engine::window::PrimaryWindow{});
  }
  World& world() { return app->world(); }

  // Queues the triggers on one command buffer and returns what their observers printed.
  template <class... T>
  std::string raise(T... triggers) {
    ::test_support::capture_stdout();
    auto commands = world().commands();
    (commands.trigger(std::move(triggers)), ...);
    world().flush();
    return ::test_support::captured_stdout();
  }
  std::size_t panel_count() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto [e, info] : world().query<const data::VideoRendererInfo>()) ++n;
    return n;
  }
  Entity panel(std::uint32_t id) {
    for (auto [e, info] : world().query<const data::VideoRendererInfo>()) {
      if (info.rendering_window.id == id) return e;
    }
    return Entity::placeholder();
  }

  std::shared_ptr<platform::FakeMonitorFacility> fake =
      std::make_shared<platform::FakeMonitorFacility>(
          platform::FakeMonitorFacility::standard_monitors());
  test_support::ScopedFacility<platform::MonitorFacility> scope{platform::set_monitor_facility,
                                                                fake};
  test_support::TempFolder temp;
  fs::path dir = temp.path();
  std::unique_ptr<engine::app::App> app;
  Entity camera;
};

TEST_F(PanelTriggersTest, each_panel_trigger_reaches_its_observer) {
  // Opening two panels: the follow-ups (desktop sync, zoom-out) run after the opening.
  std::string out = raise(data::ActivateMonitorTrigger{{screen(1), screen(2)}});
  EXPECT_EQ(panel_count(), 2u);
  const auto sync_at = out.find("Syncing display positions");
  const auto zoom_at = out.find("Zooming out camera");
  ASSERT_NE(sync_at, std::string::npos);
  ASSERT_NE(zoom_at, std::string::npos);
  EXPECT_LT(out.rfind("Activating Monitor: "), sync_at);
  EXPECT_LT(sync_at, zoom_at);

  raise(data::UpdateCameraFovTrigger{50});
  const auto& projection = std::get<engine::render::PerspectiveProjection>(
      world().get<engine::render::Projection>(camera)->kind);
  EXPECT_NEAR(projection.fov, 50 * 0.017453292f, 1e-6);

  out = raise(data::ResetDisplaysTrigger{});
  EXPECT_NE(out.find("Resetting displays"), std::string::npos);
  EXPECT_NE(out.find("Activating Fixed Display Setup: (1, 2)"), std::string::npos);

  out = raise(data::ActivateFixedDisplaySetupTrigger{{screen(3)}, {1, 3}});
  EXPECT_NE(out.find("Creating new monitor 3 at grid position"), std::string::npos);
  EXPECT_EQ(panel_count(), 3u);

  data::ActivateRiRididDisplaySetupTrigger setup{"desk", {{}}, {screen(4)}};
  setup.states[0].transform.translation = {7, 1, -4};
  setup.states[0].rendering_window = screen(4);
  raise(setup);
  ASSERT_TRUE(world().is_alive(panel(4)));
  EXPECT_EQ(world().get<Transform>(panel(4))->translation, glm::vec3(7, 1, -4));

  // The basic grid takes the hand-placed panel back into its rows.
  raise(data::RelayoutBasicModeGridTrigger{});
  EXPECT_NE(world().get<Transform>(panel(4))->translation, glm::vec3(7, 1, -4));

  world().insert(panel(4), data::NativeViewportBaseline{{2, 1}, {0, 0, -5}});
  out = raise(data::FitDisplaysToViewportTrigger{});
  EXPECT_NE(out.find("Fixed display viewport fit: window=1920x1080"), std::string::npos);

  out = raise(data::SyncDisplayPositionsTrigger{});
  EXPECT_NE(out.find("Syncing display positions"), std::string::npos);

  // One buffer: the first trigger's observers finish before the second's begin.
  out = raise(data::ActivateMonitorTrigger{{screen(9)}}, data::DeactivateMonitorTrigger{screen(9)});
  EXPECT_LT(out.find("Activating Monitor: "), out.find("Monitor Deactivated: 9\nRemoving Entity "));
  EXPECT_EQ(panel(9), Entity::placeholder());

  raise(data::DeactivateMonitorTrigger{screen(3)});
  EXPECT_EQ(panel(3), Entity::placeholder());
  EXPECT_EQ(panel_count(), 3u);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
