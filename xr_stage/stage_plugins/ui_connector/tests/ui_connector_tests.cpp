#include "xr_stage/stage_plugins/ui_connector/ui_connector.h"

#include <chrono>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/time/time.h"
#include "shared/test_support/eventually.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/remote_camera_input.h"
#include "xr_stage/testing/ui_test_server.h"

namespace xr_stage::stage_plugins::ui_connector {
namespace {

using namespace std::chrono_literals;
using engine::app::App;
using ipc_messages::ClientMessage;
using ipc_messages::ServerMessage;
namespace cm = ipc_messages::client_message;
using ::testing::ElementsAre;

// A headless app with the connector whose link points at the test server; each frame lasts
// half a second of engine time.
struct Stage {
  explicit Stage(const std::string& path, bool connect_ui) {
    link = std::make_shared<UiLink>(
        [path]() -> tl::expected<std::string, common_kox::storage_manager::StorageError> {
          return path;
        });
    data::RiRididArgs args;
    args.connect_ui = connect_ui;
    app.insert_resource(args);
    app.insert_resource(engine::time::Time{});
    app.insert_resource(LocalSocket{link});
    app.add_plugins(UiConnectorPlugin{});
  }
  void frame() {
    app.world().resource_mut<engine::time::Time>().advance_by(500ms);
    app.update();
  }
  std::shared_ptr<UiLink> link;
  App app;
};

TEST(UiConnector, connects_on_its_timer_answers_ping_and_obeys_exit) {
  testing::UiTestServer server;
  server.listen();
  Stage stage(server.path(), true);
  stage.app.world().write_message(ClientMessage(cm::CalibrationStarted{}));
  for (int i = 0; i < 3; ++i) stage.frame();
  EXPECT_FALSE(stage.link->active());  // 1.5 s: no attempt yet
  stage.frame();
  ASSERT_TRUE(server.accept());
  EXPECT_THAT(server.read_lines(1), ElementsAre("\"CalibrationStarted\"\n"));

  server.write("\"Ping\"\n");
  std::vector<std::string> lines;
  for (int i = 0; i < 200 && lines.empty(); ++i) {
    stage.frame();
    lines = server.read_lines(1, 10ms);
  }
  EXPECT_THAT(lines, ElementsAre("\"Pong\"\n"));

  server.write("\"Exit\"\n");
  ASSERT_TRUE(test_support::eventually([&] {
    stage.frame();
    return stage.app.should_exit().has_value();
  }));
  EXPECT_TRUE(stage.app.should_exit()->is_success());
}

TEST(UiConnector, reconnects_by_timer_after_the_ui_restarts) {
  testing::UiTestServer server;
  server.listen();
  Stage stage(server.path(), true);
  for (int i = 0; i < 4; ++i) stage.frame();
  ASSERT_TRUE(server.accept());
  server.stop();
  ASSERT_TRUE(test_support::eventually([&] { return !stage.link->active(); }));

  stage.app.world().write_message(ClientMessage(cm::CalibrationComplete{}));
  server.listen();
  for (int i = 0; i < 4; ++i) stage.frame();
  ASSERT_TRUE(server.accept());
  EXPECT_THAT(server.read_lines(1), ElementsAre("\"CalibrationComplete\"\n"));
}

TEST(UiConnector, without_connect_ui_nothing_connects_and_nothing_piles_up) {
  testing::UiTestServer server;
  server.listen();
  Stage stage(server.path(), false);
  for (int i = 0; i < 10; ++i) {
    stage.app.world().write_message(ClientMessage(cm::CalibrationStarted{}));
    stage.frame();
  }
  EXPECT_FALSE(stage.link->active());
  EXPECT_EQ(stage.link->pending_count(), 0u);
  EXPECT_FALSE(server.accept(50ms));
}

// Connects a stage to the server and waits until the link serves.
void connect(Stage& stage, testing::UiTestServer& server) {
  for (int i = 0; i < 4; ++i) stage.frame();
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(test_support::eventually([&] { return stage.link->connected(); }));
}

TEST(UiConnector, each_ui_request_becomes_its_engine_action) {
  namespace sm = ipc_messages::server_message;
  testing::UiTestServer server;
  server.listen();
  Stage stage(server.path(), true);
  std::vector<std::string> seen;
  auto& world = stage.app.world();
  world.add_observer([&](engine::ecs::Trigger<data::ActivateMonitorTrigger> t) {
    seen.push_back("activate " + std::to_string(t->monitors.size()));
  });
  world.add_observer(
      [&](engine::ecs::Trigger<data::DeactivateMonitorTrigger>) { seen.push_back("deactivate"); });
  world.add_observer([&](engine::ecs::Trigger<data::ShowPopupTrigger> t) {
    seen.push_back("popup " + t->message + (t->kind == data::PopupKind::Bottom ? " bottom" : ""));
  });
  world.add_observer(
      [&](engine::ecs::Trigger<data::ZoomOutCameraTrigger>) { seen.push_back("zoom out"); });
  world.add_observer(
      [&](engine::ecs::Trigger<data::SyncDisplayPositionsTrigger>) { seen.push_back("sync"); });
  world.add_observer([&](engine::ecs::Trigger<data::UpdateCameraFovTrigger> t) {
    seen.push_back("fov " + std::to_string(static_cast<int>(t->fov)));
  });
  world.add_observer([&](engine::ecs::Trigger<data::RelayoutBasicModeGridTrigger>) {
    seen.push_back("relayout");
  });
  stage.app.add_systems(engine::app::PostUpdate, [&](engine::ecs::World& w) {
    for (const auto& e : w.read_messages<data::HotKeyEvent>()) {
      seen.push_back("hotkey " + std::to_string(static_cast<int>(e.action)));
    }
    for (const auto& c : w.read_messages<ar_driver_utils::FusionCommand>()) {
      seen.push_back(c.is<ar_driver_utils::fusion_command::StartCalibration>() ? "calibrate"
                                                                               : "command");
    }
  });
  connect(stage, server);

  ar_driver_utils::GlassesSettingsUpdate fov;
  fov.camera_fov = 40.0f;
  const std::vector<ServerMessage> sent = {
      sm::Pong{},
      sm::MoveMouseToRiRidid{},
      sm::Activate{},
      sm::Deactivate{},
      sm::ShowPopup{"hello"},
      sm::StartCalibration{},
      sm::GlassesCommand{
          ar_driver_utils::FusionCommand(ar_driver_utils::fusion_command::StopCalibration{})},
      sm::HotKeyAction{common_kox::data::HotKeyAction::Recenter},
      sm::CameraMoveInput{1.0f, 2.0f, 3.0f},
      sm::ZoomOutCamera{},
      sm::SyncDisplayPositions{},
      sm::UpdateGlassesSettings{fov},
      sm::SetBasicModeCurvature{1.5f},
      sm::SetBasicModeGap{-2.0f}};
  std::string lines;
  for (const auto& m : sent) lines += *ipc_messages::write_server_message(m) + "\n";
  server.write(lines);
  test_support::eventually([&] {
    stage.frame();
    return seen.size() >= 12;
  });
  // Messages go out a frame after the triggers of the same frame.
  EXPECT_THAT(seen, ::testing::UnorderedElementsAre("hotkey 0", "activate 1", "deactivate",
                                                    "popup hello bottom", "calibrate", "command",
                                                    "hotkey 4", "zoom out", "sync", "fov 40",
                                                    "relayout", "relayout"));
  EXPECT_EQ(world.get_resource<data::RemoteCameraInput>()->direction, glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_GT(world.get_resource<data::RemoteCameraInput>()->received_at, 0.0f);
  EXPECT_EQ(world.get_resource<data::BasicModeCurvature>()->value, 1.0f);
  EXPECT_EQ(world.get_resource<data::BasicModeGap>()->value, 0.0f);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::ui_connector
