#include "xr_stage/controller_ui/settings_window.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "engine/gui/gui.h"
#include "engine/input/button_input.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_plugin.h"
#include "engine/text/text.h"
#include "engine/transform/transform.h"
#include "engine/ui/ui.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/icon_cache/icon_cache.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/controller_ui/widgets/manage_apps_row.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/glass_state_runtime.h"
#include "xr_stage/data/global_hotkeys.h"
#include "xr_stage/data/immersive_scene.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/ui_state.h"
#include "xr_stage/stage_plugins/setup/setup.h"
#include "xr_stage/windows_apps/installed_app.h"

namespace xr_stage::controller_ui {
namespace {

using engine::ecs::World;
using engine::input::ButtonInput;
using engine::input::KeyCode;
using persistent_store::init_persistent;
using Settings = persistent_store::Persistent<data::AppSettings>;

constexpr std::uint32_t kWidth = 1280, kHeight = 720;

// The settings window over a camera that draws into an image; headless unless asked.
class SettingsWindowApp {
 public:
  explicit SettingsWindowApp(bool gpu = false, bool web_apps = false,
                             data::AppSettings settings = {}) {
    engine::render::GpuSettings s;
    s.headless = !gpu;
    app.add_plugins(engine::transform::TransformPlugin{}, engine::render::RenderPlugin{s});
    World& w = app.world();
    w.insert_resource(init_persistent(folder.path(), data::kAppSettingsResourceName, settings));
    w.insert_resource(
        init_persistent(folder.path(), data::kGlobalHotKeysResourceName, data::GlobalHotKeys{}));
    w.insert_resource(init_persistent(folder.path(), data::kInputControllerResourceName,
                                      data::InputController{}));
    w.insert_resource(data::UiState{});
    w.insert_resource(data::AppState{});
    w.insert_resource(ButtonInput<KeyCode>{});
    data::RiRididArgs args;
    if (web_apps) args.web_engine_path = "/opt/web-engine";
    w.insert_resource(args);
    app.add_plugins(ControllerUiPlugin{});
    target = engine::render::add_target_image(app, kWidth, kHeight);
    engine::render::Camera cam;
    cam.target = engine::render::RenderTarget::image(target);
    cam.clear_color =
        engine::render::ClearColorConfig::custom(engine::render::Color::rgba(0.1f, 0.12f, 0.2f));
    const auto camera =
        w.spawn(cam, engine::transform::Transform{}, engine::transform::GlobalTransform{});
    w.resource_mut<data::AppState>().camera_entity = camera;
    w.resource_mut<engine::gui::GuiInput>().from_engine = false;
    w.add_observer([this](engine::ecs::Trigger<data::ToggleAppLauncherTrigger>, World&) {
      ++web_launcher_toggles;
    });
    w.add_observer([this](engine::ecs::Trigger<data::ToggleLinuxAppLauncherTrigger>, World&) {
      ++apps_launcher_toggles;
    });
    // The GUI camera is attached, then the dock's row is measured over a few frames.
    for (int i = 0; i < 4; ++i) app.update();
  }

  // Glasses connect with this record already on disk.
  void connect_glasses(const ar_driver_utils::data::GlassStatePersistent& tuned) {
    auto state = ar_driver_utils::data::load_glass_state(tuned.name, folder.path());
    (void)state.update([&](auto& s) { s = tuned; });
    app.world().insert_resource(std::move(state));
    data::GlassStateRuntime runtime;
    runtime.brightness_supported = true;
    runtime.brightness_max = 7;
    runtime.brightness = 4;
    runtime.film_supported = true;
    app.world().insert_resource(runtime);
  }
  ar_driver_utils::data::GlassStatePersistent glasses_on_disk(const std::string& name) {
    return ar_driver_utils::data::load_glass_state(name, folder.path()).get();
  }
  // Counts what the window sends to the UI and to the glasses.
  void count_messages() {
    app.add_systems(engine::app::Last, [this](World& w) {
      for (const auto& m : w.read_messages<ipc_messages::ClientMessage>()) (void)m, ++ui_messages;
      for (const auto& m : w.read_messages<ar_driver_utils::FusionCommand>())
        (void)m, ++glasses_commands;
    });
  }

  void pointer(glm::vec2 at, bool down) {
    auto& in = app.world().resource_mut<engine::gui::GuiInput>();
    in.mouse_position = at;
    in.mouse_down[0] = down;
    app.update();
  }
  void click(glm::vec2 at) {
    pointer(at, false);
    pointer(at, true);
    pointer(at, false);
  }
  // A frame in which these keys go down (the held ones stay held).
  void keys(std::vector<KeyCode> down, std::vector<KeyCode> up = {}) {
    auto& k = app.world().resource_mut<ButtonInput<KeyCode>>();
    k.clear();
    for (const auto& key : up) k.release(key);
    for (const auto& key : down) k.press(key);
    app.update();
  }

  // Where the GUI put a window last frame, found by the start of its name.
  ImGuiWindow* window(std::string_view name) {
    ImGui::SetCurrentContext(app.world().resource<engine::gui::GuiContext>().imgui());
    for (ImGuiWindow* win : GImGui->Windows) {
      if (win->Active && std::string_view(win->Name).find(name) != std::string_view::npos)
        return win;
    }
    return nullptr;
  }
  glm::vec2 dock_at() {
    ImGuiWindow* dock = window("ar_menu_launcher_dock");
    return dock ? glm::vec2(dock->Pos.x, dock->Pos.y) : glm::vec2(-1.0f);
  }
  // The handle's middle and the settings button's middle, from the dock's corner.
  glm::vec2 handle() { return dock_at() + glm::vec2(6.0f + 9.0f, 32.0f); }
  glm::vec2 settings_button() { return dock_at() + glm::vec2(6.0f + 18.0f + 8.0f + 26.0f, 32.0f); }
  // The middle of sidebar entry `row`, from the sidebar's top.
  glm::vec2 sidebar_entry(int row) {
    ImGuiWindow* bar = window("sections_sidebar");
    if (!bar) return glm::vec2(-1.0f);
    return glm::vec2(bar->Pos.x + 40.0f, bar->Pos.y + 16.0f * 1.15f + 4 + 8 + 4 + 20.0f * row + 8);
  }
  glm::vec2 exit_button() {
    ImGuiWindow* bar = window("sections_sidebar");
    if (!bar) return glm::vec2(-1.0f);
    return glm::vec2(bar->Pos.x + 20.0f, bar->Pos.y + bar->Size.y - 25.0f);
  }

  data::UiState& ui() { return app.world().resource_mut<data::UiState>(); }
  const data::AppSettings& settings() { return app.world().resource<Settings>().get(); }
  data::AppSettings settings_on_disk() {
    return init_persistent(folder.path(), data::kAppSettingsResourceName, data::AppSettings{})
        .get();
  }

  test_support::TempFolder folder;
  engine::app::App app;
  engine::assets::Handle<engine::render::Image> target;
  int ui_messages = 0;
  int glasses_commands = 0;
  int web_launcher_toggles = 0;
  int apps_launcher_toggles = 0;
};

TEST(SettingsWindow, dock_button_opens_and_closes_the_window_and_the_sidebar_picks_sections) {
  SettingsWindowApp t;
  EXPECT_EQ(t.dock_at(), glm::vec2(640.0f - t.window("ar_menu_launcher_dock")->Size.x / 2.0f,
                                   720.0f - 96.0f));  // bottom centre
  t.click(t.settings_button());
  ASSERT_TRUE(t.ui().settings_open);
  t.app.update();
  ASSERT_NE(t.window("ar_space_center_menu"), nullptr);
  // Without web apps the sidebar lists Displays, Glasses, Key Bindings, Manage Apps, Advanced.
  t.click(t.sidebar_entry(4));
  EXPECT_EQ(t.ui().selected_tab, data::SettingsSection::Advanced);
  t.click(t.sidebar_entry(1));
  EXPECT_EQ(t.ui().selected_tab, data::SettingsSection::Glasses);
  t.click(t.settings_button());
  EXPECT_FALSE(t.ui().settings_open);
}

TEST(SettingsWindow, exit_asks_the_engine_to_stop_with_success) {
  SettingsWindowApp t;
  t.ui().settings_open = true;
  t.app.update();
  t.click(t.exit_button());
  EXPECT_EQ(t.app.should_exit(), engine::app::AppExit::success());
}

TEST(SettingsWindow, a_section_that_leaves_the_list_falls_back_to_displays) {
  SettingsWindowApp t;
  t.ui().selected_tab = data::SettingsSection::Scene;  // no scene entity
  t.app.update();
  EXPECT_EQ(t.ui().selected_tab, data::SettingsSection::Displays);
}

TEST(SettingsWindow, the_scene_section_is_offered_while_a_scene_object_exists) {
  SettingsWindowApp t;
  t.app.world().insert_resource(data::ImmersiveScenePersistent{
      init_persistent(t.folder.path(), data::kImmersiveSceneResourceName, data::SceneMap{})});
  const auto room = t.app.world().spawn(stage_plugins::setup::SceneComponent{"room"},
                                        engine::transform::Transform{});
  t.ui().settings_open = true;
  t.ui().selected_tab = data::SettingsSection::Scene;
  for (int i = 0; i < 3; ++i) t.app.update();
  EXPECT_EQ(t.ui().selected_tab, data::SettingsSection::Scene);
  // Showing the editor stores nothing; only an edit does.
  EXPECT_TRUE(init_persistent(t.folder.path(), data::kImmersiveSceneResourceName, data::SceneMap{})
                  .get()
                  .empty());
  t.app.world().despawn(room);
  t.app.update();
  EXPECT_EQ(t.ui().selected_tab, data::SettingsSection::Displays);
}

TEST(SettingsWindow, dragging_the_handle_moves_the_dock_and_stores_where_it_was_released) {
  SettingsWindowApp t;
  const glm::vec2 grab = t.handle();
  const glm::vec2 offset = grab - t.dock_at();
  const float width = t.window("ar_menu_launcher_dock")->Size.x;
  t.pointer(grab, false);
  t.pointer(grab, true);
  t.pointer(glm::vec2(200.0f, 300.0f) + offset, true);
  t.pointer(glm::vec2(200.0f, 300.0f) + offset, true);
  EXPECT_EQ(t.dock_at(), glm::vec2(200.0f, 300.0f));
  t.pointer(glm::vec2(200.0f, 300.0f) + offset, false);
  const auto stored = t.settings_on_disk().menu_position;
  EXPECT_NEAR(stored.first, (200.0f - 8.0f) / (1280.0f - width - 16.0f), 1e-4);
  EXPECT_NEAR(stored.second, (300.0f - 8.0f) / (720.0f - 80.0f), 1e-4);
  t.app.update();
  EXPECT_EQ(t.dock_at(), glm::vec2(200.0f, 300.0f));  // stays after the release

  // Released beyond the top-left corner: clamped there, and not read back as the bottom centre.
  const glm::vec2 grab2 = t.handle();
  t.pointer(grab2, true);
  t.pointer(glm::vec2(-300.0f, -300.0f), true);
  t.pointer(glm::vec2(-300.0f, -300.0f), false);
  t.app.update();
  EXPECT_NEAR(t.dock_at().x, 8.0f, 0.01f);
  EXPECT_EQ(t.dock_at().y, 8.0f);
}

TEST(SettingsWindow, a_position_in_screen_points_is_converted_and_saved_on_the_first_frame) {
  data::AppSettings legacy;
  legacy.menu_position = {1200.0f, 900.0f};
  SettingsWindowApp t(false, false, legacy);
  const auto stored = t.settings_on_disk().menu_position;
  EXPECT_EQ(stored, (std::pair{1.0f, 1.0f}));  // both beyond the box: its far corner
}

TEST(SettingsWindow, double_clicking_the_handle_resets_the_dock_to_the_bottom_centre) {
  data::AppSettings placed;
  placed.menu_position = {0.2f, 0.2f};
  SettingsWindowApp t(false, false, placed);
  const glm::vec2 at = t.handle();
  t.click(at);
  t.pointer(at, true);
  t.pointer(at, false);
  EXPECT_EQ(t.settings_on_disk().menu_position, (std::pair{-1.0f, -1.0f}));
  t.app.update();
  EXPECT_EQ(t.dock_at().y, 720.0f - 96.0f);
}

TEST(SettingsWindow, shortcuts_toggle_the_window_and_launchers_except_while_a_row_records) {
  SettingsWindowApp t(false, true);
  t.keys({KeyCode::ControlLeft, KeyCode::KeyM});
  EXPECT_TRUE(t.ui().settings_open);
  t.keys({KeyCode::KeyN});  // Ctrl still held; the default drawer binding is Ctrl+N as well
  EXPECT_EQ(t.web_launcher_toggles, 1);
  t.keys({KeyCode::ShiftLeft, KeyCode::KeyA}, {KeyCode::KeyN});
  EXPECT_EQ(t.apps_launcher_toggles, 1);

  t.ui().recording_hotkey = 2;
  t.keys({KeyCode::KeyM}, {KeyCode::KeyM, KeyCode::KeyA, KeyCode::ShiftLeft});
  t.keys({KeyCode::KeyN});
  EXPECT_TRUE(t.ui().settings_open);
  EXPECT_EQ(t.web_launcher_toggles, 1);
}

// With the glasses' set-up dialog up, the dock and the shortcuts still work, quick taps too, and
// the settings window they open draws above the dialog.
TEST(SettingsWindow, the_dock_and_shortcuts_work_over_the_set_up_dialog) {
  SettingsWindowApp t(false, true);
  ar_driver_utils::data::GlassStatePersistent fresh;
  fresh.name = "Test Glasses";
  t.connect_glasses(fresh);
  for (int i = 0; i < 3; ++i) t.app.update();
  ASSERT_TRUE(t.ui().show_imu_onboarding);
  const auto z_order = [&](std::string_view name) {
    const auto& shown = GImGui->Windows;
    const auto at = std::find(shown.begin(), shown.end(), t.window(name));
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
  };
  t.click(t.settings_button());
  ASSERT_TRUE(t.ui().settings_open);
  t.app.update();
  ASSERT_GE(z_order("imu_onboarding_dialog_window"), 0);
  EXPECT_GT(z_order("ar_space_center_menu"), z_order("imu_onboarding_dialog_window"));
  EXPECT_GT(z_order("ar_space_center_menu"), z_order("imu_onboarding_backdrop"));

  // Ctrl+M and Ctrl+Shift+A tapped between two frames: down and up within one.
  const auto tap = [&](std::vector<KeyCode> chord) {
    auto& k = t.app.world().resource_mut<ButtonInput<KeyCode>>();
    k.clear();
    for (const auto& key : chord) k.press(key);
    for (const auto& key : chord) k.release(key);
    t.app.update();
  };
  tap({KeyCode::ControlLeft, KeyCode::KeyM});
  EXPECT_FALSE(t.ui().settings_open);
  tap({KeyCode::ControlLeft, KeyCode::ShiftLeft, KeyCode::KeyA});
  EXPECT_EQ(t.apps_launcher_toggles, 1);
  EXPECT_TRUE(t.ui().show_imu_onboarding);
}

// A dock moved over the middle of the screen does not cover the set-up dialog, even after the
// settings window (which brings the dock to the front) has been open: the dialog draws in front
// and takes the clicks where both stand.
TEST(SettingsWindow, the_set_up_dialog_stands_in_front_of_the_dock) {
  data::AppSettings placed;
  placed.menu_position = {0.5f, 0.45f};
  const bool gpu = engine::render::vulkan_device_available();
  SettingsWindowApp t(gpu, false, placed);
  ar_driver_utils::data::GlassStatePersistent fresh;
  fresh.name = "Test Glasses";
  t.connect_glasses(fresh);
  for (int i = 0; i < 3; ++i) t.app.update();
  ASSERT_TRUE(t.ui().show_imu_onboarding);
  t.ui().settings_open = true;
  t.app.update();
  t.ui().settings_open = false;
  t.app.update();
  const ImGuiWindow* dialog = t.window("imu_onboarding_dialog_window");
  ASSERT_NE(dialog, nullptr);
  const glm::vec2 button = t.settings_button();
  ASSERT_TRUE(dialog->Rect().Contains(ImVec2(button.x, button.y))) << "the two do not overlap";
  const auto z_order = [&](std::string_view name) {
    const auto& shown = GImGui->Windows;
    return static_cast<int>(std::find(shown.begin(), shown.end(), t.window(name)) - shown.begin());
  };
  EXPECT_GT(z_order("imu_onboarding_dialog_window"), z_order("ar_menu_launcher_dock"));
  if (gpu) {
    ASSERT_TRUE(engine::render::update_until_drawn(t.app));
    t.app.update();
    const auto px = engine::render::read_image(t.app, t.target);
    ASSERT_TRUE(px) << px.error().text;
    ASSERT_TRUE(
        test_support::save_png(test_support::screenshot_path("imu_onboarding_over_the_dock.png"),
                               px->width, px->height, px->data));
  }
  t.click(button);
  EXPECT_FALSE(t.ui().settings_open);
  EXPECT_TRUE(t.ui().show_imu_onboarding);
}

// While a window panel holds the cursor lock, the shortcuts are keys typed into its window.
TEST(SettingsWindow, shortcuts_do_nothing_while_a_window_holds_the_cursor_lock) {
  SettingsWindowApp t(false, true);
  t.app.world().insert_resource(data::AppCursorLockState{true, engine::ecs::Entity{}});
  t.keys({KeyCode::ControlLeft, KeyCode::KeyM});
  t.keys({KeyCode::KeyN});
  t.keys({KeyCode::ShiftLeft, KeyCode::KeyA}, {KeyCode::KeyN});
  EXPECT_FALSE(t.ui().settings_open);
  EXPECT_EQ(t.web_launcher_toggles + t.apps_launcher_toggles, 0);
}

TEST(SettingsWindow, without_web_apps_the_drawer_shortcuts_do_nothing) {
  SettingsWindowApp t;
  t.keys({KeyCode::ControlLeft, KeyCode::KeyN});
  t.keys({KeyCode::ShiftLeft, KeyCode::KeyA}, {KeyCode::KeyN});
  EXPECT_EQ(t.web_launcher_toggles + t.apps_launcher_toggles, 0);
}

TEST(SettingsWindow, the_observers_open_the_window_on_their_section) {
  SettingsWindowApp t(false, true);
  int closed = 0;
  t.app.world().add_observer(
      [&](engine::ecs::Trigger<data::CloseLinuxAppLauncherTrigger>, World&) { ++closed; });
  t.app.world().trigger(data::OpenLinuxAppsSettingsTrigger{});
  t.app.update();
  EXPECT_TRUE(t.ui().settings_open);
  EXPECT_EQ(t.ui().selected_tab, data::SettingsSection::ManageApps);
  EXPECT_EQ(closed, 1);
  t.app.world().trigger(data::OpenWebAppsSettingsTrigger{});
  EXPECT_EQ(t.ui().selected_tab, data::SettingsSection::WebApps);
}

TEST(SettingsWindow, drawing_the_glasses_tab_saves_and_sends_nothing_by_itself) {
  for (const bool glasses : {false, true}) {
    SettingsWindowApp t;
    ar_driver_utils::data::GlassStatePersistent tuned;
    tuned.name = "Test Glasses";
    tuned.axis_pairs.clear();  // shown as the identity pairs, kept empty in the file
    if (glasses) t.connect_glasses(tuned);
    t.count_messages();
    t.ui().settings_open = true;
    t.ui().selected_tab = data::SettingsSection::Glasses;
    for (int i = 0; i < 3; ++i) t.app.update();
    EXPECT_EQ(t.ui_messages + t.glasses_commands, 0) << glasses;
    if (glasses) {
      EXPECT_TRUE(t.glasses_on_disk("Test Glasses").axis_pairs.empty());
    }
  }
}

TEST(SettingsWindow, picture_of_the_window_on_the_gpu) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  struct Case {
    data::SettingsSection section;
    const char* file;
    bool onboarding = false;  // the glasses' setup is not done: the dialog, then the bar
  };
  for (const Case c : {Case{data::SettingsSection::KeyBindings, "settings_window.png"},
                       Case{data::SettingsSection::Glasses, "settings_window_glasses.png"},
                       Case{data::SettingsSection::Displays, "settings_window_displays.png"},
                       Case{data::SettingsSection::WebApps, "settings_window_web_apps.png"},
                       Case{data::SettingsSection::Displays, "imu_onboarding.png", true}}) {
    SettingsWindowApp t(true, true);
    ar_driver_utils::data::GlassStatePersistent tuned;
    tuned.name = "Test Glasses";
    tuned.has_completed_imu_onboarding = !c.onboarding;
    t.connect_glasses(tuned);
    t.ui().settings_open = !c.onboarding;
    t.ui().selected_tab = c.section;
    if (c.onboarding) {
      t.app.update();
      EXPECT_TRUE(t.ui().show_imu_onboarding);
      t.ui().show_quick_imu_tuning = true;
    }
    ASSERT_TRUE(engine::render::update_until_drawn(t.app));
    t.app.update();
    const auto px = engine::render::read_image(t.app, t.target);
    ASSERT_TRUE(px) << px.error().text;
    const auto screenshots =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(screenshots);
    ASSERT_TRUE(test_support::save_png(screenshots / c.file, px->width, px->height, px->data));
    // The window's body is ImGui's dark grey, not the camera's clear colour.
    EXPECT_NE(px->pixel(640, 360), px->pixel(40, 360));
  }
}

// Whatever lies behind the window (a panel's text, the set-up dialog) does not show through it:
// its body is the same over a white and over a black scene.
TEST(SettingsWindow, the_window_is_opaque_over_what_lies_behind_it) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  std::vector<std::array<std::uint8_t, 4>> bodies;
  for (const float behind : {1.0f, 0.0f}) {
    SettingsWindowApp t(true);
    auto* camera = t.app.world().get_mut<engine::render::Camera>(
        *t.app.world().resource<data::AppState>().camera_entity);
    ASSERT_NE(camera, nullptr);
    camera->clear_color = engine::render::ClearColorConfig::custom(
        engine::render::Color::rgba(behind, behind, behind));
    t.ui().settings_open = true;
    ASSERT_TRUE(engine::render::update_until_drawn(t.app));
    t.app.update();
    const auto px = engine::render::read_image(t.app, t.target);
    ASSERT_TRUE(px) << px.error().text;
    if (behind > 0.5f) {
      ASSERT_TRUE(
          test_support::save_png(test_support::screenshot_path("settings_window_over_white.png"),
                                 px->width, px->height, px->data));
    }
    // An empty stretch of the sidebar, below its entries.
    const ImGuiWindow* bar = t.window("sections_sidebar");
    ASSERT_NE(bar, nullptr);
    const auto p = px->pixel(static_cast<std::uint32_t>(bar->Pos.x + bar->Size.x / 2),
                             static_cast<std::uint32_t>(bar->Pos.y + bar->Size.y * 0.6f));
    bodies.push_back(p);
  }
  EXPECT_EQ(bodies[0], bodies[1]);
}

// A text of the UI drawn over the GUI, as the calibration status is, where the dock stands: it
// shows over the dock and takes the clicks there, which do not press the dock's button.
TEST(SettingsWindow, a_status_text_over_the_gui_shows_over_the_dock_and_takes_its_clicks) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  SettingsWindowApp t(true);
  t.app.add_plugins(engine::ui::UiPlugin{});
  engine::ui::Node node;
  node.position_type = engine::ui::PositionType::Absolute;
  node.left = engine::ui::Val::px(t.settings_button().x - 30.0f);
  node.top = engine::ui::Val::px(t.settings_button().y - 20.0f);
  node.width = engine::ui::Val::px(220.0f);
  node.height = engine::ui::Val::px(40.0f);
  const auto text = t.app.world().spawn(
      node, engine::ui::BackgroundColor{engine::render::Color::rgba(1.0f, 0.0f, 1.0f)},
      engine::ui::Text{"Calibrating 40%", 28.0f, engine::render::Color::white()},
      engine::text::TextLayout{}, engine::ui::AboveGui{});
  ASSERT_TRUE(engine::render::update_until_drawn(t.app));
  t.app.update();
  const auto px = engine::render::read_image(t.app, t.target);
  ASSERT_TRUE(px) << px.error().text;
  ASSERT_TRUE(test_support::save_png(test_support::screenshot_path("status_text_over_the_dock.png"),
                                     px->width, px->height, px->data));
  // The text's magenta box where the settings button's blue would be.
  const auto p = px->pixel(static_cast<std::uint32_t>(t.settings_button().x - 20.0f),
                           static_cast<std::uint32_t>(t.settings_button().y + 15.0f));
  EXPECT_EQ(p, (std::array<std::uint8_t, 4>{255, 0, 255, 255}));
  t.click(t.settings_button());
  t.app.update();
  EXPECT_FALSE(t.ui().settings_open);
  // Gone, the dock takes its clicks again.
  t.app.world().despawn(text);
  t.app.update();
  t.click(t.settings_button());
  EXPECT_TRUE(t.ui().settings_open);
}

TEST(SettingsWindow, picture_of_the_manage_apps_list_on_the_gpu) {
  if (!engine::render::vulkan_device_available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  data::AppSettings settings;
  settings.hidden_apps = {"terminal"};
  SettingsWindowApp t(true, true, settings);
  // An icon of the app's own: orange with a white square.
  std::vector<std::uint8_t> rgba(32 * 32 * 4, 255);
  for (std::size_t i = 0; i < 32 * 32; ++i) {
    const bool inside = (i % 32) > 8 && (i % 32) < 24 && (i / 32) > 8 && (i / 32) < 24;
    if (!inside) rgba[i * 4 + 1] = 120, rgba[i * 4 + 2] = 0;
  }
  const auto icon = icon_cache::store_icon("/bin/draw", t.folder.path().string(), 32, 32, rgba);
  ASSERT_TRUE(icon);
  // One that exists only as SVG: a blue disc, drawn into the cache's square.
  t.folder.write("disc.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48">
    <circle cx="24" cy="24" r="22" fill="#1e64ff"/></svg>)");
  const auto disc = icon_cache::read_icon_file((t.folder.path() / "disc.svg").string());
  ASSERT_TRUE(disc);
  const auto disc_icon = icon_cache::store_icon("/bin/disc", t.folder.path().string(), disc->width,
                                                disc->height, disc->rgba);
  ASSERT_TRUE(disc_icon);
  t.app.world().insert_resource(windows_apps::AppCatalog{{
      {"Disc", "/usr/bin/disc", std::nullopt, disc_icon, U'D'},
      {"Drawing", "/usr/bin/draw", std::nullopt, icon, U'D'},
      {"Notes", std::nullopt, std::nullopt, std::nullopt, U'N'},
      {"Terminal", std::nullopt, std::nullopt, std::nullopt, U'T'},
  }});
  t.ui().settings_open = true;
  t.ui().selected_tab = data::SettingsSection::ManageApps;
  ASSERT_TRUE(engine::render::update_until_drawn(t.app));
  t.app.update();
  const auto px = engine::render::read_image(t.app, t.target);
  ASSERT_TRUE(px) << px.error().text;
  ASSERT_TRUE(
      test_support::save_png(test_support::screenshot_path("settings_window_manage_apps.png"),
                             px->width, px->height, px->data));
  // The icon's orange, the SVG's blue and the placeholder tile of Notes are drawn.
  const auto tile = widgets::initial_tile_colour(U'N');
  bool orange = false, blue = false, notes_tile = false;
  for (std::uint32_t y = 0; y < px->height; ++y) {
    for (std::uint32_t x = 0; x < px->width; ++x) {
      const auto p = px->pixel(x, y);
      orange = orange || (p[0] > 240 && p[1] > 100 && p[1] < 140 && p[2] < 20);
      blue = blue || (p[0] < 50 && p[1] > 80 && p[1] < 120 && p[2] > 230);
      notes_tile = notes_tile || (std::abs(p[0] - tile[0]) < 3 && std::abs(p[1] - tile[1]) < 3 &&
                                  std::abs(p[2] - tile[2]) < 3);
    }
  }
  EXPECT_TRUE(orange);
  EXPECT_TRUE(blue);
  EXPECT_TRUE(notes_tile);
}

}  // namespace
}  // namespace xr_stage::controller_ui
