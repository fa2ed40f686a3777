#include "xr_stage/ar_server_plugins/server_glasses_manager.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "glasses/ar_bridge/native.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/cli_command.h"

namespace xr_stage::ar_server_plugins {
namespace {

using namespace std::chrono_literals;
namespace ev = ar_driver_utils::fusion_event;
namespace cmd = ar_driver_utils::fusion_command;
using ar_driver_utils::FusionCommand;
using ar_driver_utils::FusionEvent;
using GlassState = persistent_store::Persistent<ar_driver_utils::data::GlassStatePersistent>;

// The bridge thread's stand-in: the test's events go out, the commands it takes are kept.
struct Script {
  std::mutex mutex;
  std::optional<common_kox::Sender<FusionEvent>> events;
  std::vector<FusionCommand> received;
};

TEST(ServerGlassesManager, poses_flow_only_with_glasses_state_and_events_reach_the_ui) {
  test_support::TempFolder home;
  test_support::ScopedEnv config_home("XDG_CONFIG_HOME", home.path().string());
  auto script = std::make_shared<Script>();
  engine::app::App app;
  app.insert_resource(ar_bridge::ArBridge::with_thread(
      [script](common_kox::Sender<FusionEvent> tx, common_kox::Receiver<FusionCommand> rx) {
        {
          std::lock_guard lock(script->mutex);
          script->events = std::move(tx);
        }
        for (;;) {
          auto c = rx.receive_for(2ms);
          if (!c && c.error() == common_kox::RecvFailure::Disconnected) break;
          if (!c) continue;
          if (c->is<cmd::Shutdown>()) break;
          std::lock_guard lock(script->mutex);
          script->received.push_back(*c);
        }
        std::lock_guard lock(script->mutex);
        script->events.reset();
      }));
  app.add_plugins(ServerGlassesManager{});
  std::vector<std::string> poses, to_ui;
  app.add_systems(engine::app::PostUpdate, [&](engine::ecs::World& w) {
    for (const auto& e : w.read_messages<FusionEvent>()) {
      if (const auto* imu = std::get_if<ev::UpdateImu>(&e)) {
        poses.push_back(
            fmt::format("{} {}", imu->orientation[3], imu->position ? (*imu->position)[0] : -1.0f));
      }
    }
    for (const auto& m : w.read_messages<ipc_messages::ClientMessage>()) {
      const auto& event = std::get<ipc_messages::client_message::GlassesFusionEvent>(m).event;
      to_ui.push_back(event.is<ev::GlassConnected>() ? "connected" : "other");
    }
  });
  auto emit = [&](FusionEvent e) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(script->mutex);
        if (script->events) {
          ASSERT_TRUE(script->events->send(std::move(e)));
          return;
        }
      }
      std::this_thread::sleep_for(2ms);
    }
    FAIL() << "bridge thread not started";
  };
  emit(ev::UpdateImu{{0, 0, 0, 1}, std::nullopt});  // no glasses yet: dropped
  emit(ev::GlassConnected{"Virtual One"});
  app.update();
  ASSERT_TRUE(app.world().has_resource<GlassState>());
  // Off unit length: normalised before the angles are taken.
  emit(ev::UpdateImu{{0, 0, 0, 2}, std::array{0.5f, 0.0f, 0.0f}});
  app.update();
  app.world().resource_mut<GlassState>().get_mut().pause_3dof = true;
  emit(ev::UpdateImu{{0.5f, 0.5f, 0.5f, 0.5f}, std::nullopt});
  app.world().write_message(data::CliCommand::Calibrate);
  app.update();
  app.update();
  app.update();
  // A sensitivity the angles overflow with gives the outputs no pose that is not a number.
  auto& state = app.world().resource_mut<GlassState>().get_mut();
  state.pause_3dof = false;
  state.yaw_sensitivity = 3e38f;
  emit(ev::UpdateImu{{0, 0.8660254f, 0, 0.5f}, std::nullopt});  // 120° of yaw
  app.update();
  app.update();
  EXPECT_THAT(poses, ::testing::ElementsAre("1 0.5", "1 -1", "1 -1"));
  EXPECT_THAT(to_ui, ::testing::ElementsAre("connected"));
  EXPECT_TRUE(test_support::eventually([&] {
    std::lock_guard lock(script->mutex);
    return std::any_of(script->received.begin(), script->received.end(),
                       [](const auto& c) { return c.template is<cmd::StartCalibration>(); });
  }));
}

}  // namespace
}  // namespace xr_stage::ar_server_plugins
