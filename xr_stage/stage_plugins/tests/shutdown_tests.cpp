#include "xr_stage/stage_plugins/shutdown.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/frame_wake.h"
#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "engine/window/window.h"
#include "glasses/ar_bridge/native.h"
#include "platform/fake/synthetic_capture.h"
#include "platform/signals.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/log_capture.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/gpu_capture/gpu_capture.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_camera.h"

namespace xr_stage::stage_plugins {
namespace {

using namespace std::chrono_literals;
using engine::app::App;
using engine::app::AppExit;
using ::testing::ElementsAre;

constexpr const char* kShutdownLog = "xr_stage::stage_plugins::shutdown";

// A capture of the synthetic desktop whose worker waits for a GPU that never comes; the test
// watches it end through `watch`.
struct WaitingCaptures {
  std::shared_ptr<gpu_capture::GpuCaptureStream> start() {
    auto [frames_tx, frames_rx] = common_kox::make_channel<gpu_capture::platform::CaptureFrame>(2);
    auto stream = std::make_shared<gpu_capture::GpuCaptureStream>(
        std::move(frames_rx),
        gpu_capture::platform::spawn_capture_worker({}, std::move(frames_tx), desktop, cell));
    watched.push_back(stream);
    return stream;
  }
  std::size_t stopped() const {
    return static_cast<std::size_t>(
        std::count_if(watched.begin(), watched.end(), [](const auto& w) { return w.expired(); }));
  }
  gpu_capture::platform::GpuCaptureBridgeCell cell;  // never set up
  std::shared_ptr<::platform::SyntheticCapture> desktop =
      std::make_shared<::platform::SyntheticCapture>();
  std::vector<std::weak_ptr<gpu_capture::GpuCaptureStream>> watched;
};

using ar_bridge::ArBridge;

// A bridge thread that ignores Shutdown until the test lets it go.
ArBridge stubborn_bridge(std::shared_ptr<std::atomic<bool>> release) {
  return ArBridge::with_thread([release](auto, auto) {
    while (!release->load()) std::this_thread::sleep_for(1ms);
  });
}

// A bridge thread that ends on Shutdown, as the real one does.
ArBridge obedient_bridge() {
  return ArBridge::with_thread(
      [](auto, common_kox::Receiver<ar_driver_utils::FusionCommand> commands) {
        for (;;) {
          auto command = commands.receive_for(10ms);
          if (command && command->is<ar_driver_utils::fusion_command::Shutdown>()) return;
          if (!command && command.error() == common_kox::RecvFailure::Disconnected) return;
        }
      });
}

class ShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.insert_resource(ArBridge::idle());
    app.add_plugins(ShutdownPlugin{});
  }
  std::size_t exits() {
    const auto* m = app.world().messages<AppExit>();
    return m ? m->size() : 0;
  }
  test_support::LogCapture logs;
  App app;
};

TEST_F(ShutdownTest, signals_before_one_update_give_one_exit_request_and_one_preparation) {
  raise_exit_signal();
  raise_exit_signal();
  app.update();
  EXPECT_EQ(exits(), 1u);
  EXPECT_EQ(logs.count(kShutdownLog, "info|Exit signal received; requesting AppExit"), 1u);
  raise_exit_signal();
  app.update();
  EXPECT_EQ(logs.count(kShutdownLog, "info|Exit signal received; requesting AppExit"), 2u);
  EXPECT_EQ(logs.count(kShutdownLog, "info|Preparing xr_stage for exit"), 1u);
  EXPECT_EQ(logs.count(kShutdownLog, "info|Shutting down AR bridge"), 1u);
}

TEST_F(ShutdownTest, a_signal_wakes_a_loop_that_sleeps_until_its_next_event) {
  app.insert_resource(engine::app::FrameWake{});
  app.update();
  const auto& wake = app.world().resource<engine::app::FrameWake>();
  (void)wake.take();
  raise_exit_signal();
  EXPECT_TRUE(wake.take());
  app.update();
  EXPECT_EQ(exits(), 1u);
}

TEST_F(ShutdownTest, an_exit_request_of_another_origin_prepares_the_exit_in_the_same_frame) {
  app.update();
  EXPECT_TRUE(logs.of(kShutdownLog).empty());
  app.add_systems(engine::app::Update,
                  [](engine::ecs::World& w) { w.write_message(AppExit::success()); });
  app.update();
  EXPECT_THAT(logs.of(kShutdownLog),
              ElementsAre("info|Preparing xr_stage for exit", "info|Shutting down AR bridge"));
  EXPECT_FALSE(app.world().resource<ArBridge>().has_thread());
}

TEST_F(ShutdownTest, a_stop_signal_handed_over_by_the_platform_becomes_one_exit_request) {
  // As the program does it; an earlier test in this process may have installed it already.
  (void)platform::install_stop_signal_handler(raise_exit_signal);
  ASSERT_EQ(::raise(SIGTERM), 0);
  // The waiting thread sets the flag on its own time.
  EXPECT_TRUE(test_support::eventually([&] {
    app.update();
    return exits() > 0;
  }));
  EXPECT_EQ(exits(), 1u);
}

TEST(ShutdownPreparation, releases_panels_captures_cameras_and_the_bridge_in_order) {
  test_support::LogCapture logs;
  WaitingCaptures captures;  // outlives the app, whose registry holds its streams
  App app;
  auto release = std::make_shared<std::atomic<bool>>(false);
  app.insert_resource(stubborn_bridge(release));
  app.add_plugins(ShutdownPlugin{});
  auto& world = app.world();
  auto& images = world.init_resource<engine::assets::Assets<engine::render::Image>>();
  auto& meshes = world.init_resource<engine::assets::Assets<engine::mesh::Mesh>>();
  auto& registry = world.init_resource<gpu_capture::GpuCaptureRegistry>();
  data::VideoRendererInfo panel;
  panel.image = images.add(engine::render::Image{});
  panel.mesh = meshes.add(engine::mesh::Mesh{});
  const auto panel_image = panel.image.id();
  const auto panel_mesh = panel.mesh.id();
  registry.add({panel_image, {}, captures.start()});
  registry.add({images.add(engine::render::Image{}).id(), {}, captures.start()});
  world.spawn(panel);
  engine::window::Window window;
  window.cursor_options = {false, engine::window::CursorGrabMode::Locked};
  const auto primary = world.spawn(window, engine::window::PrimaryWindow{});
  passthrough::PassthroughCameraState camera;
  const auto camera_stop = camera.camera.stop = passthrough::make_flag(false);
  const auto camera_ended = passthrough::make_flag(false);
  camera.camera.camera_thread.emplace([camera_stop, camera_ended] {
    while (!camera_stop->load()) std::this_thread::sleep_for(1ms);
    camera_ended->store(true);
  });
  world.insert_resource(std::move(camera));

  const auto logged_before_exit = logs.lines().size();  // the workers' start lines
  world.write_message(AppExit::success());
  const auto start = std::chrono::steady_clock::now();
  app.update();
  const auto took = std::chrono::steady_clock::now() - start;
  release->store(true);

  EXPECT_EQ(world.get<engine::window::Window>(primary)->cursor_options,
            (engine::window::CursorOptions{true, engine::window::CursorGrabMode::None}));
  EXPECT_EQ(images.get(panel_image), nullptr);
  EXPECT_EQ(meshes.get(panel_mesh), nullptr);
  EXPECT_EQ(captures.stopped(), 2u);  // the panel's stream, then the other one by stop-all
  EXPECT_EQ(registry.size(), 0u);
  EXPECT_TRUE(camera_stop->load());
  // Let go of without waiting: the thread ends on its own.
  EXPECT_FALSE(world.resource<passthrough::PassthroughCameraState>().camera.camera_thread);
  EXPECT_TRUE(test_support::eventually([&] { return camera_ended->load(); }));
  const auto all = logs.lines();
  const std::vector<std::string> lines(
      all.begin() + static_cast<std::ptrdiff_t>(logged_before_exit), all.end());
  std::vector<std::string> ordered;
  for (const auto& l : lines) {
    if (l.find(kShutdownLog) != std::string::npos || l.find("gpu_capture") != std::string::npos ||
        l.find("ar_bridge::native") != std::string::npos) {
      ordered.push_back(l);
    }
  }
  EXPECT_THAT(ordered,
              ElementsAre("info|xr_stage::stage_plugins::shutdown|Preparing xr_stage for exit",
                          "info|xr_stage::gpu_capture|Stopping 1 GPU capture stream(s)",
                          "info|xr_stage::stage_plugins::shutdown|Shutting down AR bridge",
                          "error|ar_bridge::native|ar_bridge shutdown timed out after 50ms; "
                          "continuing app exit"));
  // At most 50 ms for the bridge, then the fixed 50 ms pause; the thread that never ends is
  // left behind.
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 1000ms);
}

TEST(ShutdownPreparation, the_server_mode_finds_nothing_but_the_bridge) {
  test_support::LogCapture logs;
  App app;
  app.insert_resource(obedient_bridge());
  app.add_plugins(ShutdownPlugin{});
  app.world().write_message(AppExit::success());
  const auto start = std::chrono::steady_clock::now();
  app.update();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_THAT(logs.of(kShutdownLog),
              ElementsAre("info|Preparing xr_stage for exit", "info|Shutting down AR bridge"));
  EXPECT_TRUE(logs.of("ar_bridge::native").empty());  // the bridge thread ended in time
  EXPECT_FALSE(app.world().resource<ArBridge>().has_thread());
  EXPECT_GE(took, kExitPause);
}

TEST(ShutdownPreparation, two_primary_windows_keep_their_cursors) {
  WaitingCaptures captures;  // outlives the app, whose registry holds its streams
  App app;
  app.insert_resource(ArBridge::idle());
  app.add_plugins(ShutdownPlugin{});
  engine::window::Window locked;
  locked.cursor_options.grab_mode = engine::window::CursorGrabMode::Confined;
  const auto a = app.world().spawn(locked, engine::window::PrimaryWindow{});
  app.world().spawn(locked, engine::window::PrimaryWindow{});
  auto& registry = app.world().init_resource<gpu_capture::GpuCaptureRegistry>();
  registry.add({{7}, {}, captures.start()});
  app.world().write_message(AppExit::success());
  app.update();
  EXPECT_EQ(app.world().get<engine::window::Window>(a)->cursor_options.grab_mode,
            engine::window::CursorGrabMode::Confined);
  // Without the image and mesh stores the panel step is skipped as a whole.
  EXPECT_EQ(captures.stopped(), 0u);
}

}  // namespace
}  // namespace xr_stage::stage_plugins
