#include "xr_stage/stage_plugins/glasses_manager.h"

#include <stdlib.h>
#include <optional>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/time/demand_steps.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "engine/ui/ui.h"
#include "glasses/ar_bridge/native.h"
#include "glasses/ar_bridge/orientation_math.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/glass_setting_apply_gate.h"
#include "xr_stage/data/glass_state_runtime.h"

namespace xr_stage::stage_plugins {
namespace {

namespace ev = ar_driver_utils::fusion_event;
namespace cmd = ar_driver_utils::fusion_command;
namespace gs = ar_driver_utils::glass_setting;
namespace cm = ipc_messages::client_message;
using ar_driver_utils::FusionCommand;
using ar_driver_utils::FusionEvent;
using ar_driver_utils::GlassSettingKind;
using engine::transform::Transform;
using GlassState = persistent_store::Persistent<ar_driver_utils::data::GlassStatePersistent>;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

constexpr auto kStep = std::chrono::microseconds(15'625);  // one fixed step per frame
constexpr double kStepSecs = 0.015625;

// A stand-in for the bridge thread: the test sends its events, and sees the commands it took.
struct ScriptedBridge {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<common_kox::Sender<FusionEvent>> events;
  std::vector<FusionCommand> received;

  void send(std::vector<FusionEvent> list) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return events.has_value(); });
    for (auto& e : list) ASSERT_TRUE(events->send(std::move(e)));
  }
  std::vector<FusionCommand> commands(std::size_t at_least) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 2s, [&] { return received.size() >= at_least; });
    return received;
  }
};

ar_bridge::ArBridge scripted(std::shared_ptr<ScriptedBridge> s) {
  return ar_bridge::ArBridge::with_thread(
      [s](common_kox::Sender<FusionEvent> tx, common_kox::Receiver<FusionCommand> rx) {
        {
          std::lock_guard lock(s->mutex);
          s->events = std::move(tx);
        }
        s->changed.notify_all();
        for (;;) {
          auto c = rx.receive_for(2ms);
          if (!c && c.error() == common_kox::RecvFailure::Disconnected) break;
          if (!c) continue;
          if (c->is<cmd::Shutdown>()) break;
          std::lock_guard lock(s->mutex);
          s->received.push_back(*c);
          s->changed.notify_all();
        }
        std::lock_guard lock(s->mutex);
        s->events.reset();
      });
}

class GlassesManagerTest : public ::testing::Test {
 protected:
  GlassesManagerTest() : bridge(std::make_shared<ScriptedBridge>()) {
    std::filesystem::remove_all(home);
    config_home.emplace("XDG_CONFIG_HOME", home.string());
    app.add_plugins(engine::time::TimePlugin{});
    app.insert_resource(engine::time::TimeUpdateStrategy::manual_duration(kStep));
    app.insert_resource(data::GlassStateRuntime{});
    app.insert_resource(data::AppState{});
    app.insert_resource(scripted(bridge));
    app.add_plugins(GlassesManagerPlugin{});
    app.add_observer([this](engine::ecs::Trigger<data::ShowPopupTrigger> t, engine::ecs::World&) {
      popups.push_back(t.event().message);
    });
    camera = app.world().spawn(engine::render::Camera{}, Transform::from_xyz(1, 2, 3));
  }
  ~GlassesManagerTest() override { std::filesystem::remove_all(home); }

  engine::ecs::World& world() { return app.world(); }
  data::GlassStateRuntime& runtime() { return world().resource_mut<data::GlassStateRuntime>(); }
  data::GlassSettingApplyGate& gate() {
    return world().resource_mut<data::GlassSettingApplyGate>();
  }
  Transform& transform(engine::ecs::Entity e) { return *world().get_mut<Transform>(e); }
  // Events that reach the engine now, handled in the next fixed step.
  void deliver(std::vector<FusionEvent> events) {
    bridge->send(std::move(events));
    app.update();
  }
  void connect() {
    deliver({ev::GlassConnected{"Test Glasses"},
             ev::SupportedGlassSettings{{{GlassSettingKind::Brightness, 10},
                                         {GlassSettingKind::ElectrochromicFilm, 0x102}}},
             ev::GlassSetting{gs::Brightness{5}}, ev::Calibrated{true}});
    app.update();  // the glasses' state is a resource from here on
  }
  std::vector<ipc_messages::ClientMessage> client_messages() {
    std::vector<ipc_messages::ClientMessage> out;
    if (const auto* m = world().messages<ipc_messages::ClientMessage>()) {
      for (const auto& msg : m->read(client_cursor)) out.push_back(msg);
    }
    return out;
  }
  std::vector<std::string> status_texts() {
    std::vector<std::string> out;
    for (auto [e, text, marker] :
         world().query<const engine::ui::Text, const CalibrationProgress>()) {
      out.push_back(text.text);
    }
    return out;
  }

  test_support::TempFolder temp;
  std::filesystem::path home = temp.path();
  std::optional<test_support::ScopedEnv> config_home;
  std::shared_ptr<ScriptedBridge> bridge;
  test_support::LogCapture logs;
  engine::app::App app;
  std::vector<std::string> popups;
  engine::ecs::Entity camera;
  engine::ecs::MessageCursor<ipc_messages::ClientMessage> client_cursor;
};

TEST_F(GlassesManagerTest, a_connection_loads_the_glasses_state_and_takes_their_settings) {
  connect();
  ASSERT_TRUE(world().has_resource<GlassState>());
  EXPECT_EQ(world().resource<GlassState>().get().name, "Test Glasses");
  EXPECT_TRUE(
      std::filesystem::exists(home / "orvel_xr" / "storage" / "glasses_state_Test_Glasses.json"));
  EXPECT_TRUE(runtime().film_supported);
  EXPECT_EQ(runtime().film_level_max, std::optional<std::uint8_t>(2));  // the low byte of 0x102
  EXPECT_TRUE(runtime().brightness_supported);
  EXPECT_EQ(runtime().brightness_max, std::optional<std::uint8_t>(10));
  EXPECT_EQ(runtime().brightness, 5);
  EXPECT_TRUE(runtime().calibrated);
  EXPECT_THAT(popups, ElementsAre("Glasses connected"));
}

TEST_F(GlassesManagerTest, orientation_updates_turn_every_camera_and_positions_move_it) {
  const auto second = world().spawn(engine::render::Camera{}, Transform::from_xyz(-4, 0, 0));
  // Before the glasses' state exists an update is dropped and the rest waits.
  deliver({ev::UpdateImu{{0, 0, 0, 1}, std::nullopt}, ev::Calibrated{false}});
  EXPECT_TRUE(popups.empty());
  app.update();
  EXPECT_THAT(popups,
              ElementsAre("Glasses not calibrated, please calibrate them on a flat surface"));
  connect();

  const glm::quat turned = ar_bridge::from_euler_yxz(0.4f, -0.1f, 0.05f);
  deliver({ev::UpdateImu{ar_bridge::to_xyzw(turned), std::nullopt}});
  EXPECT_LT(glm::length(glm::vec4(transform(camera).rotation.x, transform(camera).rotation.y,
                                  transform(camera).rotation.z, transform(camera).rotation.w) -
                        glm::vec4(turned.x, turned.y, turned.z, turned.w)),
            1e-5f);
  EXPECT_EQ(transform(second).rotation, transform(camera).rotation);

  // The first position starts positional tracking without moving anything.
  deliver({ev::UpdateImu{{0, 0, 0, 1}, std::array<float, 3>{0.1f, 0, 0}}});
  EXPECT_TRUE(runtime().six_dof_active);
  EXPECT_EQ(transform(camera).translation, glm::vec3(1, 2, 3));
  EXPECT_EQ(transform(second).translation, glm::vec3(-4, 0, 0));
  deliver({ev::UpdateImu{{0, 0, 0, 1}, std::array<float, 3>{0.3f, 0, 0}}});
  // Moved by the scaled difference (sensitivity 5), each camera from its own place.
  EXPECT_NEAR(transform(camera).translation.x, 2.0f, 1e-5f);
  EXPECT_NEAR(transform(second).translation.x, -3.0f, 1e-5f);
  EXPECT_EQ(std::count(popups.begin(), popups.end(), "6dof tracking activated"), 1);
  EXPECT_EQ(logs.count("xr_stage::stage_plugins::glasses_manager", "info|Starting 6dof tracking"),
            1u);

  // Paused 6DoF: rotation follows, translation stays. Paused 3DoF: nothing moves.
  world().resource_mut<GlassState>().get_mut().pause_6dof = true;
  deliver({ev::UpdateImu{ar_bridge::to_xyzw(turned), std::array<float, 3>{0.5f, 0, 0}}});
  EXPECT_NEAR(transform(camera).translation.x, 2.0f, 1e-5f);
  EXPECT_NE(transform(camera).rotation, glm::quat(1, 0, 0, 0));
  world().resource_mut<GlassState>().get_mut().pause_3dof = true;
  deliver({ev::UpdateImu{{0, 0, 0, 1}, std::nullopt}, ev::Calibrated{false}});
  EXPECT_NE(transform(camera).rotation, glm::quat(1, 0, 0, 0));
  EXPECT_TRUE(runtime().calibrated);  // the report still waits behind the dropped update
}

TEST_F(GlassesManagerTest, sensitivities_that_overflow_leave_the_camera_where_it_was) {
  connect();
  const glm::quat turned = ar_bridge::from_euler_yxz(2.0f, 0.0f, 0.0f);
  deliver({ev::UpdateImu{ar_bridge::to_xyzw(turned), std::array<float, 3>{0.1f, 0, 0}}});
  const Transform before = transform(camera);
  auto& state = world().resource_mut<GlassState>().get_mut();
  state.yaw_sensitivity = 3e38f;
  state.six_dof_sensitivity = 3e38f;
  deliver({ev::UpdateImu{ar_bridge::to_xyzw(turned), std::array<float, 3>{5.0f, 0, 0}}});
  const Transform after = transform(camera);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(after.rotation[i])) << i;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(after.translation[i])) << i;
  EXPECT_EQ(after.rotation, before.rotation);
  EXPECT_EQ(after.translation, before.translation);
}

TEST_F(GlassesManagerTest, calibration_progress_is_shown_and_the_ui_told_of_start_and_end) {
  connect();
  client_messages();
  deliver({ev::CalibrationStarted{true}});
  app.update();
  EXPECT_THAT(status_texts(), ElementsAre("Calibrating 0%"));
  // Over the settings window's dock, which stands where it does.
  for (auto [e, marker] : world().query<const CalibrationProgress>()) {
    EXPECT_NE(world().get<engine::ui::AboveGui>(e), nullptr);
  }
  EXPECT_THAT(client_messages(),
              ElementsAre(ipc_messages::ClientMessage{cm::CalibrationStarted{}}));
  deliver({ev::CalibrationStarted{true}, ev::CalibrationProgress{0.5f}});
  EXPECT_THAT(status_texts(), ElementsAre("Calibrating 50%"));
  EXPECT_TRUE(client_messages().empty());  // the second start sends nothing
  EXPECT_EQ(runtime().calibration_progress, std::optional<float>(0.5f));
  deliver({ev::CalibrationStarted{false}});
  app.update();
  EXPECT_TRUE(status_texts().empty());
  EXPECT_FALSE(runtime().calibration_progress);
  EXPECT_FALSE(runtime().calibrating);
  EXPECT_THAT(client_messages(),
              ElementsAre(ipc_messages::ClientMessage{cm::CalibrationComplete{}}));
  deliver({ev::CalibrationStarted{false}});  // no status text: no message
  EXPECT_TRUE(client_messages().empty());
}

TEST(CalibrationStatusText, shows_whole_percent_within_0_to_255) {
  const std::pair<float, std::string> cases[] = {
      {0.5f, "Calibrating 50%"}, {1.0f, "Calibrating 100%"},  {3.0f, "Calibrating 255%"},
      {-0.5f, "Calibrating 0%"}, {0.129f, "Calibrating 12%"}, {NAN, "Calibrating 0%"}};
  for (const auto& [progress, text] : cases) EXPECT_EQ(calibration_status_text(progress), text);
}

TEST_F(GlassesManagerTest, commands_reach_the_bridge_and_settings_wait_in_the_gate) {
  connect();
  world().write_message(FusionCommand{cmd::Recenter{}});
  app.update();
  EXPECT_THAT(bridge->commands(1), ElementsAre(FusionCommand{cmd::Recenter{}}));
  for (std::uint8_t level : {3, 4, 6}) {
    world().write_message(FusionCommand{cmd::ApplyGlassSetting{gs::Brightness{level}}});
    app.update();
  }
  // Quiet for 0.12 s after the last request: about eight steps.
  for (int i = 0; i < 6; ++i) app.update();
  EXPECT_EQ(bridge->commands(1).size(), 1u);
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_THAT(bridge->commands(2),
              ElementsAre(FusionCommand{cmd::Recenter{}},
                          FusionCommand{cmd::ApplyGlassSetting{gs::Brightness{6}}}));
  // A report while a brightness request is pending updates the gate, not the shown value.
  world().write_message(FusionCommand{cmd::ApplyGlassSetting{gs::Brightness{8}}});
  app.update();
  deliver({ev::GlassSetting{gs::Brightness{7}}});
  EXPECT_EQ(runtime().brightness, 5);
  EXPECT_EQ(gate().applied().at(GlassSettingKind::Brightness),
            ar_driver_utils::GlassSetting{gs::Brightness{7}});
  // A setting the glasses could not confirm is sent again when asked for again.
  for (int i = 0; i < 12; ++i) app.update();
  ASSERT_EQ(bridge->commands(3).size(), 3u);
  deliver({ev::GlassSettingReadFailed{GlassSettingKind::Brightness}});
  world().write_message(FusionCommand{cmd::ApplyGlassSetting{gs::Brightness{8}}});
  for (int i = 0; i < 12; ++i) app.update();
  EXPECT_EQ(bridge->commands(4).size(), 4u);
}

TEST_F(GlassesManagerTest, every_event_of_a_batch_is_handled_after_a_second_connection) {
  connect();
  deliver({ev::GlassConnected{"Test Glasses"}, ev::GlassSetting{gs::ElectrochromicFilm{1}},
           ev::Error{"GlassesError: boom"}});
  EXPECT_EQ(runtime().film_level, std::optional<std::uint8_t>(1));
  EXPECT_EQ(runtime().saved_film_level, std::optional<std::uint8_t>(1));
  EXPECT_EQ(popups.back(), "GlassesError: boom");
}

TEST_F(GlassesManagerTest, a_disconnection_drops_the_state_and_what_the_gate_believed_applied) {
  deliver({ev::GlassDisconnected{"Test Glasses_SN"}});
  EXPECT_EQ(popups.back(), "Glasses disconnected");
  connect();
  gate().record(gs::Volume{3});
  runtime().calibrating = true;
  deliver({ev::GlassDisconnected{"Test Glasses_SN"}});
  app.update();
  EXPECT_FALSE(world().has_resource<GlassState>());
  EXPECT_FALSE(runtime().calibrating);
  EXPECT_TRUE(gate().applied().empty());
}

TEST_F(GlassesManagerTest, the_automatic_film_follows_screens_in_view_after_a_quarter_second) {
  connect();
  world().resource_mut<GlassState>().get_mut().auto_electrochromic_film = true;
  auto& app_state = world().resource_mut<data::AppState>();
  const auto run_for = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kStepSecs); ++i) app.update();
  };
  const auto films = [&] {
    std::vector<std::uint8_t> out;
    for (const auto& c : bridge->commands(0)) {
      if (const auto* a = std::get_if<cmd::ApplyGlassSetting>(&c)) {
        if (const auto* f = std::get_if<gs::ElectrochromicFilm>(&a->setting))
          out.push_back(f->level);
      }
    }
    return out;
  };
  // Flipping faster than every 0.25 s does nothing.
  for (int i = 0; i < 10; ++i) {
    app_state.screens_in_view = i % 2 == 0;
    run_for(0.1);
  }
  EXPECT_TRUE(films().empty());

  app_state.screens_in_view = true;
  run_for(0.6);
  bridge->commands(1);
  EXPECT_THAT(films(), ElementsAre(2));  // nothing saved yet: the darkest level
  app_state.screens_in_view = false;
  run_for(0.6);
  bridge->commands(2);
  EXPECT_THAT(films(), ElementsAre(2, 0));
  EXPECT_EQ(runtime().saved_film_level, std::optional<std::uint8_t>(2));
  EXPECT_TRUE(runtime().auto_film_cleared);
  app_state.screens_in_view = true;
  run_for(0.6);
  bridge->commands(3);
  EXPECT_THAT(films(), ElementsAre(2, 0, 2));
}

// On a loop that sleeps between frames, what waits for a fixed step or a timer is done at its
// time: nothing else wakes the loop here.
TEST_F(GlassesManagerTest, fixed_steps_and_timed_applies_wake_a_sleeping_loop_at_their_time) {
  connect();
  // A 200 Hz monitor: a frame woken by the glasses comes sooner than the next step.
  app.insert_resource(engine::time::TimeUpdateStrategy::manual_duration(5ms));
  bridge->send({ev::Calibrated{false}});
  auto steps = engine::time::run_on_demand(app, 1s, 5ms);
  EXPECT_FALSE(runtime().calibrated);
  EXPECT_TRUE(steps.asleep);

  // A setting leaves once it has been quiet for its time.
  world().write_message(FusionCommand{cmd::ApplyGlassSetting{gs::Brightness{6}}});
  steps = engine::time::run_on_demand(app, 1s);
  EXPECT_TRUE(steps.asleep);
  EXPECT_LE(steps.frames, 6);
  EXPECT_THAT(bridge->commands(1),
              ElementsAre(FusionCommand{cmd::ApplyGlassSetting{gs::Brightness{6}}}));

  // The automatic film follows the view once it has held for a quarter second.
  world().resource_mut<GlassState>().get_mut().auto_electrochromic_film = true;
  world().resource_mut<data::AppState>().screens_in_view = true;
  steps = engine::time::run_on_demand(app, 2s);
  EXPECT_TRUE(steps.asleep);
  EXPECT_LE(steps.frames, 10);
  EXPECT_EQ(bridge->commands(2).size(), 2u);
}

}  // namespace
}  // namespace xr_stage::stage_plugins
