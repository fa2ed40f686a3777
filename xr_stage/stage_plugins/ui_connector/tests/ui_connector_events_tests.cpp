// What the UI's glasses-settings and keyboard requests do to the renderer's state, on a headless
// app with the connector and the two settings stores in a folder of the test's own.
#include "xr_stage/stage_plugins/ui_connector/ui_connector.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/remote_keyboard_input.h"
#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"

namespace xr_stage::stage_plugins::ui_connector {
namespace {

namespace fs = std::filesystem;
namespace sm = ipc_messages::server_message;
namespace cm = ipc_messages::client_message;
using ar_driver_utils::GlassesSettingsUpdate;
using ar_driver_utils::data::GlassStatePersistent;
using ipc_messages::ClientMessage;
using ipc_messages::ServerMessage;
using GlassState = persistent_store::Persistent<GlassStatePersistent>;
using Settings = persistent_store::Persistent<data::AppSettings>;

constexpr const char* kGlasses = "Test Glasses";

class UiConnectorEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    fs::remove_all(dir_);
    data::AppSettings settings;
    settings.camera_fov_angle = 40.0f;
    world().insert_resource(persistent_store::init_persistent(dir_, "app_settings", settings));
    world().insert_resource(data::RiRididArgs{});
    app_.add_plugins(UiConnectorPlugin{});
    world().add_observer([this](engine::ecs::Trigger<data::UpdateCameraFovTrigger> t) {
      fov_triggers_.push_back(t->fov);
      stored_at_trigger_.push_back(world().resource<Settings>().get().camera_fov_angle);
    });
    app_.add_systems(engine::app::PostUpdate, [this](engine::ecs::World& w) {
      for (const auto& m : w.read_messages<ClientMessage>()) sent_.push_back(m);
    });
  }

  engine::ecs::World& world() { return app_.world(); }
  void connect_glasses(const GlassStatePersistent& tuned) {
    auto state = ar_driver_utils::data::load_glass_state(kGlasses, dir_);
    (void)state.update([&](GlassStatePersistent& s) { s = tuned; });
    world().insert_resource(std::move(state));
  }
  void handle(std::vector<ServerMessage> messages) {
    for (auto& m : messages) world().write_message(std::move(m));
    app_.update();
  }
  // What the files hold, read afresh.
  float fov_on_disk() {
    return persistent_store::init_persistent(dir_, "app_settings", data::AppSettings{})
        .get()
        .camera_fov_angle;
  }
  GlassStatePersistent glasses_on_disk() {
    return ar_driver_utils::data::load_glass_state(kGlasses, dir_).get();
  }
  GlassStatePersistent tuned() {
    auto s = GlassStatePersistent::default_for(kGlasses);
    s.pause_3dof = true;
    s.yaw_sensitivity = 3.0f;
    s.axis_pairs = {{"yaw", "pitch"}};
    return s;
  }

  test_support::TempFolder temp_;
  fs::path dir_;
  engine::app::App app_;
  std::vector<float> fov_triggers_;
  std::vector<float> stored_at_trigger_;
  std::vector<ClientMessage> sent_;
};

TEST_F(UiConnectorEvents, reset_returns_to_the_defaults_and_reports_them) {
  connect_glasses(tuned());
  handle({sm::ResetGlassesSettings{}});
  // The observer sees the old angle still stored, so it can scale the panels' distances.
  EXPECT_EQ(fov_triggers_, std::vector<float>{25.0f});
  EXPECT_EQ(stored_at_trigger_, std::vector<float>{40.0f});
  EXPECT_EQ(world().resource<Settings>().get().camera_fov_angle, 25.0f);
  EXPECT_EQ(fov_on_disk(), 25.0f);

  const auto defaults = GlassStatePersistent::default_for(kGlasses);
  EXPECT_EQ(world().resource<GlassState>().get(), defaults);
  EXPECT_EQ(glasses_on_disk(), defaults);
  GlassesSettingsUpdate expected;
  expected.camera_fov = 25.0f;
  expected.glass_state = defaults;
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0], ClientMessage(cm::GlassesSettingsChanged{expected}));
}

TEST_F(UiConnectorEvents, without_glasses_reset_and_sync_answer_nothing) {
  handle({sm::SyncGlassesSettings{}, sm::ResetGlassesSettings{}});
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(fov_on_disk(), 25.0f);
}

TEST_F(UiConnectorEvents, sync_reports_the_stored_angle_and_glasses_state) {
  connect_glasses(tuned());
  handle({sm::SyncGlassesSettings{}});
  GlassesSettingsUpdate expected;
  expected.camera_fov = 40.0f;
  expected.glass_state = tuned();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0], ClientMessage(cm::GlassesSettingsChanged{expected}));
}

TEST_F(UiConnectorEvents, an_update_stores_the_glasses_state_as_sent) {
  connect_glasses(GlassStatePersistent::default_for(kGlasses));
  GlassesSettingsUpdate update;
  update.glass_state = tuned();
  update.glass_state->axis_pairs.clear();
  update.glass_state->name = "Renamed";
  handle({sm::UpdateGlassesSettings{update}});
  // The file takes the empty pair list; the state in use has the default pairs.
  EXPECT_TRUE(glasses_on_disk().axis_pairs.empty());
  EXPECT_EQ(glasses_on_disk().name, "Renamed");
  const auto& in_use = world().resource<GlassState>().get();
  EXPECT_EQ(in_use.axis_pairs, ar_driver_utils::data::default_axis_pairs());
  EXPECT_EQ(in_use.yaw_sensitivity, 3.0f);
  EXPECT_TRUE(fov_triggers_.empty());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(UiConnectorEvents, many_updates_in_one_frame_cost_one_save_of_the_last) {
  connect_glasses(GlassStatePersistent::default_for(kGlasses));
  test_support::LogCapture logs;
  std::vector<ServerMessage> flood;
  for (int i = 1; i <= 50; ++i) {
    GlassesSettingsUpdate update;
    update.glass_state = tuned();
    update.glass_state->yaw_sensitivity = static_cast<float>(i);
    flood.emplace_back(sm::UpdateGlassesSettings{update});
  }
  handle(std::move(flood));
  std::size_t saves = 0;
  for (const auto& line : logs.of("persistent_store::persistent"))
    saves += line.starts_with("info|saved new");
  EXPECT_EQ(saves, 1u);
  EXPECT_EQ(glasses_on_disk().yaw_sensitivity, 50.0f);
}

TEST_F(UiConnectorEvents, a_save_that_fails_is_written_once_the_folder_is_back) {
  connect_glasses(GlassStatePersistent::default_for(kGlasses));
  world().resource_mut<SettingsSaves>().retry_after = std::chrono::seconds(0);
  fs::remove_all(dir_);  // no descriptor left, a folder gone: the save fails
  GlassesSettingsUpdate update;
  update.glass_state = tuned();
  handle({sm::UpdateGlassesSettings{update}, sm::ResetGlassesSettings{}});
  EXPECT_TRUE(world().resource<GlassState>().has_unsaved_change());

  fs::create_directories(dir_);
  handle({});
  EXPECT_FALSE(world().resource<GlassState>().has_unsaved_change());
  EXPECT_EQ(glasses_on_disk(), GlassStatePersistent::default_for(kGlasses));
  EXPECT_EQ(fov_on_disk(), 25.0f);
}

TEST_F(UiConnectorEvents, an_update_applies_only_a_usable_field_of_view) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float fov : {nan, inf, -inf, 0.0f, rendering_window_manager::kMinCameraFov,
                          rendering_window_manager::kMaxCameraFov, 400.0f, 60.0f}) {
    GlassesSettingsUpdate update;
    update.camera_fov = fov;
    update.glass_state = tuned();  // no glasses: dropped
    handle({sm::UpdateGlassesSettings{update}});
  }
  EXPECT_EQ(fov_triggers_, std::vector<float>{60.0f});
  EXPECT_FALSE(world().has_resource<GlassState>());
}

TEST_F(UiConnectorEvents, keyboard_input_reaches_the_remote_keyboard) {
  ::test_support::capture_stdout();
  handle({sm::KeyboardInput{"KeyW", true}, sm::KeyboardInput{"KeyW", true},
          sm::KeyboardInput{"secret", true}, sm::KeyboardInput{"KeyW", false}});
  const std::string out = ::test_support::captured_stdout();
  EXPECT_EQ(out.find("secret"), std::string::npos);
  const auto& keys = world().resource<data::RemoteKeyboardInput>();
  const std::vector<std::pair<engine::input::KeyCode, bool>> expected = {
      {engine::input::KeyCode::KeyW, true}, {engine::input::KeyCode::KeyW, false}};
  EXPECT_EQ(keys.events, expected);
  EXPECT_TRUE(keys.held_keys.empty());
}

}  // namespace
}  // namespace xr_stage::stage_plugins::ui_connector
