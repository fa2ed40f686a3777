#include "xr_stage/ar_server.h"

#include <stdlib.h>
#include <unistd.h>
#include <optional>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/frame_wake.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/ar_server_plugins/server_mouse_handler.h"
#include "xr_stage/ar_server_plugins/server_udp_handler.h"

namespace xr_stage::ar_server {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;

std::vector<std::string> plugins(const engine::app::App& app) {
  std::vector<std::string> out;
  for (const auto& n : app.plugin_names()) {
    const auto at = n.rfind("::");
    out.push_back(at == std::string::npos ? n : n.substr(at + 2));
  }
  return out;
}

data::RiRididArgs args_of(std::vector<std::string> words) {
  words.insert(words.begin(), "xr_stage");
  return *data::parse_ar_space_args(words);
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    fs::remove_all(dir_);
    config_home_.emplace("XDG_CONFIG_HOME", dir_.string());
  }
  test_support::TempFolder temp_;
  std::optional<test_support::ScopedEnv> config_home_;
  fs::path dir_;
};

TEST_F(ServerTest, each_subcommand_puts_its_handler_sixth) {
  const std::vector<std::string> head = {
      "TimePlugin",        "ScheduleRunnerPlugin", "ResourceRegisterPlugin",
      "UiConnectorPlugin", "ServerGlassesManager", "ShutdownPlugin"};
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> tail;
  };
  const std::vector<Case> cases = {
      {{"udp"}, {"ServerUdpHandler", "CliCommandHandlerPlugin"}},
      {{"mouse"}, {"ServerMouseHandler", "CliCommandHandlerPlugin"}},
      {{"web-socket"}, {"ServerWebSocketHandler", "CliCommandHandlerPlugin"}},
      {{"monado"}, {"ServerMonado", "CliCommandHandlerPlugin"}},
      {{"osd-controls"}, {"CliCommandHandlerPlugin"}},
      {{"--connect-ui", "osd-controls"}, {}},
      {{"--connect-ui", "udp"}, {"ServerUdpHandler"}},
  };
  for (const auto& c : cases) {
    engine::app::App app;
    const auto args = args_of(c.words);
    assemble_server_app(app, args, ar_bridge::ArBridge::idle());
    auto expected = head;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_THAT(plugins(app), ElementsAreArray(expected)) << c.words.back();
    EXPECT_EQ(app.world().resource<data::RiRididArgs>(), args);
    EXPECT_TRUE(app.world().has_resource<ar_bridge::ArBridge>());
  }
}

// A pose must not wait for the loop's idle limit: each event the bridge queues wakes the loop.
TEST_F(ServerTest, an_event_queued_by_the_bridge_wakes_the_frame_loop) {
  using namespace std::chrono_literals;
  namespace ev = ar_driver_utils::fusion_event;
  auto bridge = ar_bridge::ArBridge::with_thread(
      [](common_kox::Sender<ar_driver_utils::FusionEvent> events,
         common_kox::Receiver<ar_driver_utils::FusionCommand> commands) {
        // The first command says the loop is assembled; Shutdown comes last.
        auto first = commands.receive_for(10s);
        if (first && first->is<ar_driver_utils::fusion_command::Shutdown>()) return;
        (void)events.send(ev::UpdateImu{{0, 0, 0, 1}, std::nullopt}, 1s);
        (void)commands.receive_for(10s);
      });
  engine::app::App app;
  assemble_server_app(app, args_of({"udp"}), std::move(bridge));
  const auto wake = app.world().resource<engine::app::FrameWake>();
  EXPECT_FALSE(wake.wait_until(std::chrono::steady_clock::now()));
  app.world().resource_mut<ar_bridge::ArBridge>().send_command(
      ar_driver_utils::fusion_command::Recenter{});
  EXPECT_TRUE(wake.wait_until(std::chrono::steady_clock::now() + 10s));
}

TEST_F(ServerTest, no_glasses_ends_before_any_bridge_or_app) {
  int bridges = 0;
  ServerEnvironment env;
  env.connected_glasses = [] { return std::vector<glasses_drivers::ConnectedGlasses>{}; };
  env.storage_folder = [] { return std::string("/tmp"); };
  env.start_bridge = [&](ar_space::BridgeRequest) {
    ++bridges;
    return ar_bridge::ArBridge::idle();
  };
  ::test_support::capture_stdout();
  const auto ran = run_server(args_of({"udp"}), std::nullopt, std::nullopt, env);
  const auto out = ::test_support::captured_stdout();
  EXPECT_EQ(ran, engine::app::AppExit::error());
  EXPECT_EQ(bridges, 0);
  EXPECT_THAT(out, ::testing::HasSubstr("No glasses connected\n"));
}

}  // namespace
}  // namespace xr_stage::ar_server
