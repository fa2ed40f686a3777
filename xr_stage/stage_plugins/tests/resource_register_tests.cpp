#include <stdlib.h>
#include <unistd.h>
#include <optional>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "shared/ar_driver_utils/events.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/json/json.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"
#include "shared/persistent_store/persistent.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/cli_command.h"
#include "xr_stage/data/glass_state_runtime.h"
#include "xr_stage/data/global_hotkeys.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/immersive_scene.h"
#include "xr_stage/data/input_controller.h"
#include "xr_stage/data/remote_camera_input.h"
#include "xr_stage/data/remote_keyboard_input.h"
#include "xr_stage/data/ui_state.h"
#include "xr_stage/stage_plugins/resource_register.h"

namespace fs = std::filesystem;
namespace json = common_kox::json;
namespace data = xr_stage::data;
using engine::app::App;
using engine::ecs::Messages;
using persistent_store::Persistent;
using xr_stage::stage_plugins::ResourceRegisterPlugin;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

template <class T>
std::string pretty(const T& value) {
  return json::to_json(value, json::Style::Pretty);
}

constexpr const char* kRegisterLogger = "xr_stage::stage_plugins::resource_register";
constexpr const char* kPersistentLogger = "persistent_store::persistent";

class ResourceRegisterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    fs::remove_all(dir_);
    config_home_.emplace("XDG_CONFIG_HOME", dir_.string());
    restart_trace();
    common_kox::logging::logger(kRegisterLogger)->set_level(spdlog::level::debug);
  }
  void TearDown() override { common_kox::logging::sinks().remove_sink(log_); }

  // Forgets the lines logged so far.
  void restart_trace() {
    if (log_) common_kox::logging::sinks().remove_sink(log_);
    log_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
    log_->set_pattern("%n|%v");
    common_kox::logging::sinks().add_sink(log_);
  }

  fs::path storage() const { return dir_ / "orvel_xr" / "storage"; }
  fs::path file(std::string_view name) const { return storage() / (std::string(name) + ".json"); }

  // The lines of the registration and of the resources, as "logger|message".
  std::vector<std::string> trace() const {
    std::vector<std::string> out;
    for (auto& line : log_->last_formatted()) {
      if (line.starts_with(kRegisterLogger) || line.starts_with(kPersistentLogger)) {
        out.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
      }
    }
    return out;
  }
  std::string saved_default(std::string_view name) const {
    return std::string(kPersistentLogger) + "|saved default " + std::string(name) + " to " +
           file(name).string();
  }
  std::string loaded(std::string_view name) const {
    return std::string(kPersistentLogger) + "|loaded " + std::string(name) + " from " +
           file(name).string();
  }
  static std::string step(std::string_view what) {
    return std::string(kRegisterLogger) + "|" + std::string(what);
  }

  test_support::TempFolder temp_;
  std::optional<test_support::ScopedEnv> config_home_;
  fs::path dir_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log_;
};

TEST_F(ResourceRegisterTest,
       first_start_writes_the_six_default_files_and_inserts_everything_in_order) {
  App app;
  app.add_plugins(ResourceRegisterPlugin{});

  const std::vector<std::string> expected = {
      step("created BasicModeCurvature"),
      step("created BasicModeGap"),
      step("created WindowHandleDragState"),
      step("created AppCursorLockState"),
      step("inserted AppState"),
      step("inserted UiState"),
      saved_default("immersive_scene"),
      step("inserted ImmersiveScenePersistent"),
      saved_default("ar_space_keybindings"),
      step("inserted Persistent<InputController>"),
      saved_default("global_keybindings"),
      step("inserted Persistent<GlobalHotKeys>"),
      saved_default("app_settings"),
      step("inserted Persistent<AppSettings>"),
      saved_default("hand_tracking_settings"),
      step("inserted Persistent<HandTrackingSettings>"),
      step("inserted GlassStateRuntime"),
      saved_default("ar_space_display_setups"),
      step("inserted Persistent<RiRididDisplaySetup>"),
      step("inserted RemoteCameraInput"),
      step("inserted RemoteKeyboardInput"),
      step("registered message CliCommand"),
      step("registered message FusionCommand"),
      step("registered message FusionEvent"),
      step("registered message HotKeyEvent"),
      step("registered message ForceRecenterEvent"),
      step("registered message ServerMessage"),
      step("registered message ClientMessage"),
  };
  EXPECT_EQ(trace(), expected);

  EXPECT_EQ(read_file(file("immersive_scene")), "{}");
  EXPECT_EQ(read_file(file("ar_space_keybindings")), pretty(data::InputController{}));
  EXPECT_EQ(read_file(file("global_keybindings")), pretty(data::GlobalHotKeys{}));
  EXPECT_EQ(read_file(file("app_settings")), pretty(data::AppSettings{}));
  EXPECT_EQ(read_file(file("hand_tracking_settings")), pretty(data::HandTrackingSettings{}));
  EXPECT_EQ(read_file(file("ar_space_display_setups")), "{\n  \"setups\": {}\n}");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(storage())) ++files;
  EXPECT_EQ(files, 6u);

  auto& world = app.world();
  EXPECT_EQ(world.resource<data::BasicModeCurvature>().value, 0.0f);
  EXPECT_EQ(world.resource<data::BasicModeGap>().value, 0.1f);
  EXPECT_FALSE(world.resource<data::WindowHandleDragState>().active);
  EXPECT_FALSE(world.resource<data::AppCursorLockState>().active);
  EXPECT_EQ(world.resource<data::AppState>().pointer_mode, 1);
  EXPECT_EQ(world.resource<data::UiState>().recording_binding, data::kNoRecordingRow);
  EXPECT_TRUE(world.resource<data::ImmersiveScenePersistent>().persistent.get().empty());
  EXPECT_EQ(world.resource<Persistent<data::InputController>>().get(), data::InputController{});
  EXPECT_EQ(world.resource<Persistent<data::GlobalHotKeys>>().get(), data::GlobalHotKeys{});
  EXPECT_EQ(world.resource<Persistent<data::AppSettings>>().get(), data::AppSettings{});
  EXPECT_EQ(world.resource<Persistent<data::HandTrackingSettings>>().get(),
            data::HandTrackingSettings{});
  EXPECT_TRUE(
      world.resource<Persistent<common_kox::data::RiRididDisplaySetup>>().get().setups.empty());
  EXPECT_TRUE(world.has_resource<data::GlassStateRuntime>());
  EXPECT_EQ(world.resource<data::RemoteCameraInput>().direction, glm::vec3(0.0f));
  EXPECT_TRUE(world.resource<data::RemoteKeyboardInput>().events.empty());
  EXPECT_TRUE(world.has_resource<Messages<data::CliCommand>>());
  EXPECT_TRUE(world.has_resource<Messages<ar_driver_utils::FusionCommand>>());
  EXPECT_TRUE(world.has_resource<Messages<ar_driver_utils::FusionEvent>>());
  EXPECT_TRUE(world.has_resource<Messages<data::HotKeyEvent>>());
  EXPECT_TRUE(world.has_resource<Messages<data::ForceRecenterEvent>>());
  EXPECT_TRUE(world.has_resource<Messages<ipc_messages::ServerMessage>>());
  EXPECT_TRUE(world.has_resource<Messages<ipc_messages::ClientMessage>>());
}

TEST_F(ResourceRegisterTest, second_start_reads_the_files_and_writes_nothing) {
  {
    App first;
    first.add_plugins(ResourceRegisterPlugin{});
  }
  restart_trace();
  App app;
  app.add_plugins(ResourceRegisterPlugin{});
  std::vector<std::string> persisted;
  for (const auto& line : trace()) {
    if (line.starts_with(kPersistentLogger)) persisted.push_back(line);
  }
  const std::vector<std::string> expected = {
      loaded("immersive_scene"),        loaded("ar_space_keybindings"),
      loaded("global_keybindings"),     loaded("app_settings"),
      loaded("hand_tracking_settings"), loaded("ar_space_display_setups"),
  };
  EXPECT_EQ(persisted, expected);
}

TEST_F(ResourceRegisterTest, key_bindings_lacking_actions_gain_their_defaults_and_are_saved_once) {
  write_file(file("ar_space_keybindings"),
             R"({"key_bindings":{"Forward":["KeyI"],"Back":[],"Left":["KeyA"],"Right":["KeyD"],)"
             R"("Up":["KeyE"],"Down":["KeyQ"],"Run":["ShiftLeft"],"Recenter":["KeyR"],)"
             R"("StartCalibration":["Space"],"CurvatureIncrease":["KeyC"],)"
             R"("CurvatureDecrease":["KeyV"],"SyncDisplaysPositions":["KeyP"]},)"
             R"("mouse_key_grab_to_move":{"Other":8},"mouse_key_grab_to_rotate":"Right",)"
             R"("sensitivity":2.5,"rotation_sensitivity":0.02,"walk_speed":5.0,"run_speed":15.0})");
  write_file(file("hand_tracking_settings"), "{}");
  App app;
  app.add_plugins(ResourceRegisterPlugin{});

  data::InputController expected;
  expected.key_bindings[data::InputControllerAction::Forward] = {engine::input::KeyCode::KeyI};
  expected.key_bindings[data::InputControllerAction::Back] = {};
  expected.mouse_key_grab_to_move = engine::input::MouseButton::other(8);
  expected.sensitivity = 2.5f;
  EXPECT_EQ(app.world().resource<Persistent<data::InputController>>().get(), expected);
  EXPECT_EQ(read_file(file("ar_space_keybindings")), pretty(expected));
  std::size_t saves = 0;
  for (const auto& line : trace())
    saves += line.find("|saved new ar_space_keybindings") != std::string::npos;
  EXPECT_EQ(saves, 1u);

  // An empty object is a complete hand-tracking record and is not written back.
  EXPECT_EQ(app.world().resource<Persistent<data::HandTrackingSettings>>().get(),
            data::HandTrackingSettings{});
  EXPECT_EQ(read_file(file("hand_tracking_settings")), "{}");
}

TEST_F(ResourceRegisterTest, refused_app_settings_are_kept_aside_and_replaced_alone) {
  const std::string broken =
      R"({"camera_fov_angle":40.0,"show_system_info":true,"should_show_recenter_hint":true,)"
      R"("auto_sync_monitors":false})";
  write_file(file("app_settings"), broken);
  data::GlobalHotKeys hotkeys;
  hotkeys.hotkeys.clear();
  write_file(file("global_keybindings"), pretty(hotkeys));

  ::test_support::capture_stdout();
  App app;
  app.add_plugins(ResourceRegisterPlugin{});
  const auto out = ::test_support::captured_stdout();

  EXPECT_NE(out.find("Failed to load persistent data: missing field `menu_position` at line 1"),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find("Kept unreadable Persistent file as: " + file("app_settings").string() + ".bad"),
      std::string::npos)
      << out;
  EXPECT_EQ(read_file(file("app_settings")), pretty(data::AppSettings{}));
  EXPECT_EQ(read_file(storage() / "app_settings.json.bad"), broken);
  EXPECT_EQ(app.world().resource<Persistent<data::AppSettings>>().get(), data::AppSettings{});
  // The other files keep their values.
  EXPECT_EQ(app.world().resource<Persistent<data::GlobalHotKeys>>().get(), hotkeys);
  EXPECT_EQ(read_file(file("global_keybindings")), pretty(hotkeys));
}

TEST_F(ResourceRegisterTest, earlier_live_state_is_kept_or_replaced_as_each_resource_tells) {
  App app;
  app.insert_resource(data::BasicModeCurvature{0.7f});
  app.insert_resource(data::BasicModeGap{0.3f});
  data::WindowHandleDragState drag;
  drag.active = true;
  app.insert_resource(drag);
  data::AppCursorLockState lock;
  lock.cursor_position = {12.0f, 34.0f};
  app.insert_resource(lock);
  data::AppState state;
  state.pointer_mode = 0;
  state.show_recenter_hint = true;
  app.insert_resource(state);
  data::UiState ui;
  ui.recording_hotkey = 2;
  ui.captured_keys = {engine::input::KeyCode::KeyA};
  app.insert_resource(ui);
  app.insert_resource(data::RemoteCameraInput{glm::vec3(1.0f), 3.0f});
  data::RemoteKeyboardInput keys;
  keys.held_keys.insert(engine::input::KeyCode::KeyB);
  app.insert_resource(keys);
  app.world().write_message(data::HotKeyEvent{common_kox::data::HotKeyAction::Recenter});

  app.add_plugins(ResourceRegisterPlugin{});
  auto& world = app.world();
  EXPECT_EQ(world.resource<data::BasicModeCurvature>().value, 0.7f);
  EXPECT_EQ(world.resource<data::BasicModeGap>().value, 0.3f);
  EXPECT_TRUE(world.resource<data::WindowHandleDragState>().active);
  EXPECT_EQ(world.resource<data::AppCursorLockState>().cursor_position, glm::vec2(12.0f, 34.0f));
  EXPECT_EQ(world.resource<data::AppState>().pointer_mode, 1);
  EXPECT_FALSE(world.resource<data::AppState>().show_recenter_hint);
  EXPECT_EQ(world.resource<data::UiState>().recording_hotkey, data::kNoRecordingRow);
  EXPECT_TRUE(world.resource<data::UiState>().captured_keys.empty());
  EXPECT_EQ(world.resource<data::RemoteCameraInput>().direction, glm::vec3(0.0f));
  EXPECT_TRUE(world.resource<data::RemoteKeyboardInput>().held_keys.empty());
  // A message type registered before keeps its queue.
  EXPECT_EQ(world.resource<Messages<data::HotKeyEvent>>().size(), 1u);
}

TEST_F(ResourceRegisterTest, folder_where_a_settings_file_should_be_stops_start_up) {
  fs::create_directories(file("app_settings"));
  EXPECT_DEATH(
      {
        App app;
        app.add_plugins(ResourceRegisterPlugin{});
      },
      "failed to initialize persistent data");
}

}  // namespace
