#include "xr_stage/stage_plugins/setup/setup.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/gui/gui.h"

#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/render/camera.h"
#include "engine/render/render_plugin.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "engine/ui/ui.h"
#include "engine/window/events.h"
#include "platform/fake/fake_monitors.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/ar_space_device.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/immersive_scene.h"
#include "xr_stage/data/ui_state.h"
#include "xr_stage/stage_plugins/input_controller/input_controllable_entity.h"

namespace xr_stage::stage_plugins::setup {
namespace {

namespace fs = std::filesystem;
using common_kox::data::CliArgs;
using common_kox::data::RenderingWindow;
using engine::app::App;
using engine::app::AppExit;
using engine::ecs::Entity;
using engine::window::Monitor;
using engine::window::PrimaryWindow;
using engine::window::Window;
using ::testing::ElementsAre;

constexpr const char* kSetupLog = "xr_stage::stage_plugins::setup";

Monitor monitor(std::string name, glm::ivec2 position, double scale = 1.0) {
  Monitor m;
  m.name = std::move(name);
  m.physical_position = position;
  m.physical_width = 1920;
  m.physical_height = 1080;
  m.scale_factor = scale;
  return m;
}

RenderingWindow target(std::string name, std::string friendly, std::int32_t x, std::int32_t y) {
  RenderingWindow w;
  w.id = 99;
  w.name = std::move(name);
  w.friendly_name = std::move(friendly);
  w.x = x;
  w.y = y;
  return w;
}

// A headless AR space with only the set-up plugin and what it reads.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    monitors_ = std::make_shared<platform::FakeMonitorFacility>(
        platform::FakeMonitorFacility::standard_monitors());
    facility_ = std::make_unique<test_support::ScopedFacility<platform::MonitorFacility>>(
        platform::set_monitor_facility, monitors_);
    prepare(app);
  }
  void prepare(App& a) {
    a.insert_resource(data::AppState{});
    a.insert_resource(data::UiState{});
    a.insert_resource(data::RiRididArgs{});
    a.insert_resource(CliArgs{});
    a.add_plugins(SetupPlugin{});
    a.add_observer([this](engine::ecs::Trigger<data::SetupCameraTrigger> t, engine::ecs::World&) {
      setup_monitors.push_back(t->monitor);
    });
    a.add_observer([this](engine::ecs::Trigger<data::ActivateMonitorTrigger> t,
                          engine::ecs::World&) { opened.push_back(t->monitors); });
    a.add_observer([this](engine::ecs::Trigger<data::OpenAppLauncherTrigger>, engine::ecs::World&) {
      ++launchers;
    });
  }
  engine::ecs::World& world() { return app.world(); }
  template <class T>
  std::vector<Entity> all() {
    std::vector<Entity> out;
    for (auto [e, c] : world().query<const T>()) out.push_back(e);
    return out;
  }
  std::size_t messages_of_exit() {
    const auto* m = world().messages<AppExit>();
    return m ? m->size() : 0;
  }

  std::shared_ptr<platform::FakeMonitorFacility> monitors_;
  std::unique_ptr<test_support::ScopedFacility<platform::MonitorFacility>> facility_;
  test_support::LogCapture logs;
  App app;
  std::vector<Entity> setup_monitors;
  std::vector<std::vector<RenderingWindow>> opened;
  int launchers = 0;
};

TEST_F(SetupTest, the_first_monitor_without_a_target_gets_the_window_camera_and_overlays) {
  const auto first = world().spawn(monitor("DP-1", {0, 0}));
  world().spawn(monitor("DP-2", {1920, 0}));
  app.update();

  ASSERT_THAT(setup_monitors, ElementsAre(first));
  EXPECT_EQ(
      logs.count(kSetupLog, "info|No monitor specified in cli_args, using first available monitor"),
      1u);
  EXPECT_TRUE(world().resource<data::AppState>().window_ready);
  EXPECT_EQ(world().resource<DesiredMonitor>().monitor,
            engine::window::MonitorSelection::of(first));

  const auto windows = all<PrimaryWindow>();
  ASSERT_EQ(windows.size(), 1u);
  const auto& window = *world().get<Window>(windows[0]);
  EXPECT_EQ(window.title, "OrvelXR RiRidid");
  EXPECT_EQ(window.position,
            engine::window::WindowPosition::centered(engine::window::MonitorSelection::of(first)));
  EXPECT_EQ(window.mode, engine::window::WindowMode::windowed());
  EXPECT_FALSE(window.resizable);
  EXPECT_EQ(window.window_level, engine::window::WindowLevel::AlwaysOnTop);
  EXPECT_EQ(world().get<MonitorRef>(windows[0])->monitor, first);

  const auto cameras = all<engine::render::Camera3d>();
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(world().resource<data::AppState>().camera_entity, cameras[0]);
  const auto& camera = *world().get<engine::render::Camera>(cameras[0]);
  EXPECT_TRUE(camera.hdr);
  EXPECT_EQ(camera.clear_color.color, engine::render::Color::black());
  EXPECT_EQ(engine::render::target_window(world(), camera.target), windows[0]);
  const auto& projection = std::get<engine::render::PerspectiveProjection>(
      world().get<engine::render::Projection>(cameras[0])->kind);
  EXPECT_FLOAT_EQ(projection.fov, 25.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(projection.far, 1000.0f);
  EXPECT_EQ(world().get<engine::transform::Transform>(cameras[0])->translation, glm::vec3(0, 0, 5));
  EXPECT_TRUE(world().has<input_controller::InputControllableEntity>(cameras[0]));
  EXPECT_TRUE(world().has<engine::ui::IsDefaultUiCamera>(cameras[0]));

  ASSERT_EQ(all<LoadingScreen>().size(), 1u);
  const auto overlays = all<RecenterOverlay>();
  ASSERT_EQ(overlays.size(), 1u);
  const auto children = world().children_of(overlays[0]);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(world().get<engine::ui::Text>(children[0])->text,
            "Recenter to view the screens\n(Disable Recenter hint from RiRidid Menu)");

  // The monitor choice has stopped; a second frame makes nothing new.
  app.update();
  EXPECT_EQ(setup_monitors.size(), 1u);
  EXPECT_EQ(all<engine::render::Camera3d>().size(), 1u);
}

TEST_F(SetupTest, an_existing_primary_window_takes_the_settings) {
  const auto w = world().spawn(Window{}, PrimaryWindow{});
  world().spawn(monitor("DP-1", {0, 0}));
  app.update();
  EXPECT_THAT(all<PrimaryWindow>(), ElementsAre(w));
  EXPECT_EQ(world().get<Window>(w)->title, "OrvelXR RiRidid");
  EXPECT_FALSE(world().has<MonitorRef>(w));
}

struct MatchCase {
  const char* name;
  RenderingWindow target;
  std::size_t expected;  // index among the spawned monitors
  const char* log;
};

TEST_F(SetupTest, the_target_monitor_matches_by_name_position_or_display) {
  // Fake displays: 1920x1080 at (0, 0) and at (1920, 0).
  const std::vector<MatchCase> cases = {
      {"friendly name, stale position", target("x", "DP-2", 5000, 5000), 1,
       "info|Matched target display by name"},
      {"direct logical position", target("x", "y", 1280, 0), 1,
       "info|Matched target display by direct logical position"},
      {"the first monitor's position", target("x", "y", 0, 0), 0,
       "info|Matched target display by direct logical position"},
  };
  for (const auto& c : cases) {
    test_support::LogCapture case_logs;
    App local;
    prepare(local);
    local.world().insert_resource(CliArgs{.monitor = c.target});
    const auto a = local.world().spawn(monitor("DP-1", {0, 0}));
    // Scaled 150 %: its logical position is (1280, 0), not its physical (1920, 0).
    const auto b = local.world().spawn(monitor("DP-2", {1920, 0}, 1.5));
    local.update();
    ASSERT_EQ(setup_monitors.size(), 1u) << c.name;
    EXPECT_EQ(setup_monitors[0], c.expected == 0 ? a : b) << c.name;
    EXPECT_EQ(case_logs.count(kSetupLog, c.log), 1u) << c.name;
    setup_monitors.clear();
  }
}

TEST_F(SetupTest, a_stored_physical_position_of_a_scaled_monitor_matches_by_display_only) {
  // The record stores the physical corner (1920, 0); the scaled monitor's logical corner is
  // (1280, 0), which the fake desktop has inside the first display (id 1 in the records).
  auto t = target("x", "y", 1920, 0);
  t.id = 1;
  world().insert_resource(CliArgs{.monitor = t});
  world().spawn(monitor("A", {1920, 0}, 1.5));
  app.update();
  EXPECT_EQ(setup_monitors.size(), 1u);
  EXPECT_EQ(logs.count(kSetupLog, "info|Matched target display by display position"), 1u);
}

TEST_F(SetupTest, without_monitors_the_choice_gives_up_after_its_attempts) {
  world().insert_resource(MonitorChoiceLimits{50, std::chrono::milliseconds(0)});
  world().insert_resource(CliArgs{.monitor = target("x", "Studio", 0, 0)});
  for (int i = 0; i < 49; ++i) app.update();
  EXPECT_EQ(messages_of_exit(), 0u);
  app.update();
  EXPECT_EQ(logs.count(kSetupLog, "error|No monitor found"), 50u);
  EXPECT_EQ(logs.count(kSetupLog, "error|No monitor found matching Some(\"Studio\")"), 1u);
  ASSERT_EQ(messages_of_exit(), 1u);
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_EQ(logs.count(kSetupLog, "error|No monitor found"), 50u);
  EXPECT_TRUE(setup_monitors.empty());
}

TEST_F(SetupTest, a_late_monitor_is_still_found_within_the_time_budget) {
  world().insert_resource(MonitorChoiceLimits{50, std::chrono::seconds(60)});
  for (int i = 0; i < 80; ++i) app.update();
  EXPECT_EQ(messages_of_exit(), 0u);
  EXPECT_EQ(logs.count(kSetupLog, "error|No monitor found"), 50u);  // quiet after the counted ones
  world().spawn(monitor("DP-1", {0, 0}));
  app.update();
  EXPECT_EQ(setup_monitors.size(), 1u);
}

TEST_F(SetupTest, openxr_makes_no_window_camera_or_overlay_but_opens_the_screens) {
  world().insert_resource(
      data::ArSpaceDevice{ar_driver_utils::ArDeviceType{ar_driver_utils::ar_device::OpenXR{}}});
  world().spawn(monitor("DP-1", {0, 0}));
  app.update();
  EXPECT_THAT(setup_monitors, ElementsAre(Entity::placeholder()));
  EXPECT_TRUE(all<PrimaryWindow>().empty());
  EXPECT_TRUE(all<engine::render::Camera3d>().empty());
  EXPECT_TRUE(all<LoadingScreen>().empty());
  EXPECT_TRUE(all<RecenterOverlay>().empty());
  EXPECT_FALSE(world().resource<DesiredMonitor>().monitor.has_value());
  EXPECT_EQ(opened.size(), 1u);  // the monitor at --monitor-index 0
}

TEST_F(SetupTest, the_settled_device_decides_openxr_over_the_record_and_the_text) {
  // The record says OpenXR and the text names XREAL, but the bridge was started for XREAL:
  // a window it is.
  world().insert_resource(
      CliArgs{.ar_device = ar_driver_utils::ArDeviceType{ar_driver_utils::ar_device::OpenXR{}}});
  world().insert_resource(
      data::ArSpaceDevice{ar_driver_utils::ArDeviceType{ar_driver_utils::ar_device::Xreal{}}});
  EXPECT_FALSE(is_openxr_mode(world()));
  world().remove_resource<data::ArSpaceDevice>();
  EXPECT_TRUE(is_openxr_mode(world()));
  world().insert_resource(CliArgs{});
  data::RiRididArgs args;
  args.ar_device_type = "OpenXr";
  world().insert_resource(args);
  EXPECT_TRUE(is_openxr_mode(world()));
}

TEST_F(SetupTest, full_screen_from_the_fifth_counted_frame_with_ready_pipelines) {
  world().spawn(monitor("DP-1", {0, 0}));
  world().insert_resource(engine::render::PipelineStatus{3, 0});  // still compiling
  app.update();
  const auto window = all<PrimaryWindow>().at(0);
  for (int frame = 1; frame <= 7; ++frame) app.update();
  EXPECT_EQ(world().get<Window>(window)->mode, engine::window::WindowMode::windowed());
  EXPECT_FALSE(world().resource<PipelinesReady>().ready);
  world().insert_resource(engine::render::PipelineStatus{0, 3});
  app.update();  // this frame's Update still saw them compiling; Last sees them ready
  app.update();  // the next counted frame switches at once
  EXPECT_EQ(world().get<Window>(window)->mode.kind,
            engine::window::WindowMode::Kind::BorderlessFullscreen);
  EXPECT_FALSE(world().resource<DesiredMonitor>().monitor.has_value());
  const auto* hotkeys = world().messages<data::HotKeyEvent>();
  ASSERT_NE(hotkeys, nullptr);
  ASSERT_EQ(hotkeys->size(), 1u);
}

TEST_F(SetupTest, ready_pipelines_give_full_screen_on_the_fifth_counted_frame_exactly) {
  world().spawn(monitor("DP-1", {0, 0}));
  world().insert_resource(engine::render::PipelineStatus{0, 0});
  app.update();  // counted frame 1: the window exists once the set-up observer has run
  const auto window = all<PrimaryWindow>().at(0);
  for (int counted = 2; counted <= 4; ++counted) app.update();
  EXPECT_EQ(world().get<Window>(window)->mode, engine::window::WindowMode::windowed());
  app.update();
  EXPECT_EQ(world().get<Window>(window)->mode.kind,
            engine::window::WindowMode::Kind::BorderlessFullscreen);
  for (int i = 0; i < 3; ++i) app.update();
  std::size_t hotkeys = 0;
  engine::ecs::MessageCursor<data::HotKeyEvent> cursor;
  for (const auto& e : world().messages<data::HotKeyEvent>()->read(cursor)) {
    EXPECT_EQ(e.action, common_kox::data::HotKeyAction::BackToRiRidid);
    ++hotkeys;
  }
  EXPECT_LE(hotkeys, 1u);
}

TEST_F(SetupTest, a_held_desired_monitor_is_kept_and_missing_pipeline_status_counts_as_ready) {
  const auto held = world().spawn(monitor("held", {1920, 0}));
  world().insert_resource(DesiredMonitor{engine::window::MonitorSelection::of(held)});
  world().spawn(monitor("DP-1", {0, 0}));
  app.update();
  EXPECT_EQ(world().resource<DesiredMonitor>().monitor, engine::window::MonitorSelection::of(held));
  for (int i = 0; i < 5; ++i) app.update();
  const auto window = all<PrimaryWindow>().at(0);
  EXPECT_EQ(world().get<Window>(window)->mode, engine::window::WindowMode::borderless_fullscreen(
                                                   engine::window::MonitorSelection::of(held)));
}

TEST_F(SetupTest, the_loading_screen_goes_on_the_30th_frame_with_ready_pipelines) {
  world().spawn(monitor("DP-1", {0, 0}));
  world().insert_resource(engine::render::PipelineStatus{0, 0});
  app.update();
  ASSERT_EQ(all<LoadingScreen>().size(), 1u);
  // Frame 1 counted the (initially false) flag only after Last set it, so 29 more frames keep
  // the screen and the 30th ready frame removes it; not-ready frames in between do not count.
  for (int i = 0; i < 20; ++i) app.update();
  world().insert_resource(engine::render::PipelineStatus{1, 0});
  for (int i = 0; i < 10; ++i) app.update();
  EXPECT_EQ(all<LoadingScreen>().size(), 1u);
  world().insert_resource(engine::render::PipelineStatus{0, 1});
  app.update();  // Last: ready again; this frame's Update still saw false
  for (int i = 0; i < 8; ++i) app.update();
  EXPECT_EQ(all<LoadingScreen>().size(), 1u);
  app.update();
  EXPECT_TRUE(all<LoadingScreen>().empty());
  EXPECT_TRUE(all<engine::ui::Text>().size() == 1u);  // only the recenter hint's text is left
}

TEST_F(SetupTest, the_cursor_icon_follows_the_mouse_buttons) {
  using engine::input::MouseButton;
  using engine::window::CursorIcon;
  using engine::window::SystemCursorIcon;
  auto& buttons = world().init_resource<engine::input::ButtonInput<MouseButton>>();
  const auto w = world().spawn(Window{});
  buttons.press(MouseButton::Left);
  app.update();
  EXPECT_EQ(world().get<CursorIcon>(w)->icon, SystemCursorIcon::Move);
  buttons.clear();
  app.update();
  EXPECT_EQ(world().get<CursorIcon>(w)->icon, SystemCursorIcon::Move);  // held: nothing changes
  buttons.release(MouseButton::Left);
  buttons.press(MouseButton::Right);  // a release wins over a press in the same frame
  app.update();
  EXPECT_EQ(world().get<CursorIcon>(w)->icon, SystemCursorIcon::Pointer);

  // Over the settings window the GUI owns the pointer, and its cursor.
  world().insert_resource(engine::gui::GuiWantsInput{true, false});
  buttons.clear();
  buttons.press(MouseButton::Middle);
  app.update();
  EXPECT_EQ(world().get<CursorIcon>(w)->icon, SystemCursorIcon::Pointer);
}

TEST_F(SetupTest, the_recenter_hint_follows_app_state_and_the_primary_window_close_exits) {
  world().spawn(monitor("DP-1", {0, 0}));
  app.update();
  const auto overlay = all<RecenterOverlay>().at(0);
  app.update();
  EXPECT_EQ(*world().get<engine::render::Visibility>(overlay), engine::render::Visibility::Hidden);
  world().resource_mut<data::AppState>().show_recenter_hint = true;
  app.update();
  EXPECT_EQ(*world().get<engine::render::Visibility>(overlay), engine::render::Visibility::Visible);

  const auto primary = all<PrimaryWindow>().at(0);
  const auto other = world().spawn(Window{});
  world().write_message(engine::window::WindowCloseRequested{other});
  app.update();
  EXPECT_EQ(messages_of_exit(), 0u);
  world().write_message(engine::window::WindowCloseRequested{primary});
  world().write_message(engine::window::WindowCloseRequested{primary});
  app.update();
  ASSERT_EQ(messages_of_exit(), 2u);
}

class ImmersiveAssetsTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    dir_ = temp_.path();
    fs::remove_all(dir_);
  }
  void open_store() {
    world().insert_resource(data::ImmersiveScenePersistent{persistent_store::init_persistent(
        dir_.string(), data::kImmersiveSceneResourceName, data::SceneMap{})});
  }
  test_support::TempFolder temp_;
  fs::path dir_;
};

TEST_F(ImmersiveAssetsTest, assets_are_placed_by_name_and_the_first_placement_is_stored) {
  open_store();
  CliArgs cli;
  cli.immersive_assets = {
      {"sky", "/env/sky.exr"}, {"dome", "/env/dome.HDR"}, {"room", "/env/room.glb"}, {"x", "a"}};
  world().insert_resource(cli);
  world().spawn(monitor("DP-1", {0, 0}));
  app.update();
  std::map<std::string, engine::transform::Transform> placed;
  for (auto [e, scene, t] :
       world().query<const SceneComponent, const engine::transform::Transform>()) {
    placed[scene.name] = t;
  }
  ASSERT_EQ(placed.size(), 4u);
  EXPECT_EQ(placed["sky"].scale, glm::vec3(-1, 1, 1));
  EXPECT_EQ(placed["dome"].scale, glm::vec3(-1, 1, 1));  // an image in any letter case
  EXPECT_EQ(placed["room"].scale, glm::vec3(10, 10, 10));
  EXPECT_EQ(placed["x"].scale, glm::vec3(10, 10, 10));
  const auto& stored = world().resource<data::ImmersiveScenePersistent>().persistent.get();
  EXPECT_EQ(stored.at("sky").scale, glm::vec3(-1, 1, 1));

  // The next start reuses what is stored, changes included.
  world().resource_mut<data::ImmersiveScenePersistent>().store_transform(
      "room", common_kox::data::Placement{{1, 2, 3}, {1, 0, 0, 0}, {2, 2, 2}});
  App next;
  next.insert_resource(data::AppState{});
  next.insert_resource(cli);
  next.insert_resource(data::ImmersiveScenePersistent{persistent_store::init_persistent(
      dir_.string(), data::kImmersiveSceneResourceName, data::SceneMap{})});
  next.add_plugins(SetupPlugin{});
  next.world().spawn(monitor("DP-1", {0, 0}));
  next.update();
  std::optional<glm::vec3> room;
  for (auto [e, scene, t] :
       next.world().query<const SceneComponent, const engine::transform::Transform>()) {
    if (scene.name == "room") room = t.translation;
  }
  EXPECT_EQ(room, std::optional<glm::vec3>(glm::vec3(1, 2, 3)));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::setup
