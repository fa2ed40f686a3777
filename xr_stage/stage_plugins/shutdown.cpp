#include "xr_stage/stage_plugins/shutdown.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/app/frame_demand.h"
#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "engine/window/window.h"
#include "glasses/ar_bridge/native.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/gpu_capture/gpu_capture.h"
#include "xr_stage/stage_plugins/log.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_camera.h"

namespace xr_stage::stage_plugins {
namespace {

using engine::ecs::World;

// Shared by the signal's waiting thread (writer) and the engine's main thread (reader).
std::atomic<bool>& exit_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

void free_cursor(World& world) {
  std::vector<engine::ecs::Entity> primaries;
  for (auto [e, w] : world.query<const engine::window::Window,
                                 engine::ecs::With<engine::window::PrimaryWindow>>()) {
    primaries.push_back(e);
  }
  if (primaries.size() != 1) return;
  auto* window = world.get_mut<engine::window::Window>(primaries.front());
  window->cursor_options.visible = true;
  window->cursor_options.grab_mode = engine::window::CursorGrabMode::None;
}

void release_panels(World& world) {
  auto* images = world.get_resource_mut<engine::assets::Assets<engine::render::Image>>();
  auto* meshes = world.get_resource_mut<engine::assets::Assets<engine::mesh::Mesh>>();
  auto* registry = world.get_resource_mut<gpu_capture::GpuCaptureRegistry>();
  if (!images || !meshes || !registry) return;
  for (auto [e, info] : world.query<const data::VideoRendererInfo>()) {
    images->remove(info.image.id());
    meshes->remove(info.mesh.id());
    registry->remove_for_image(info.image.id());
  }
  registry->stop_all();
}

}  // namespace

namespace {

// How the signal's thread wakes a loop that sleeps until its next event; set at start-up.
struct ExitWake {
  std::mutex mutex;
  std::function<void()> notify;
};

ExitWake& exit_wake() {
  static ExitWake wake;
  return wake;
}

}  // namespace

void raise_exit_signal() {
  exit_flag().store(true);
  auto& wake = exit_wake();
  std::lock_guard lock(wake.mutex);
  if (wake.notify) wake.notify();
}

namespace {

// Startup: a stop signal runs the next frame at once instead of at the loop's next idle tick.
void wake_loop_on_exit_signal(World& world) {
  auto& wake = exit_wake();
  std::lock_guard lock(wake.mutex);
  wake.notify = engine::app::frame_notifier(world);
}

// Update: a pending exit signal becomes one exit request.
void request_app_exit_on_signal(World& world) {
  if (!exit_flag().exchange(false)) return;
  shutdown_log()->info("Exit signal received; requesting AppExit");
  world.write_message(engine::app::AppExit::success());
}

// PostUpdate: the first exit request prepares the exit.
void prepare_app_exit(World& world) {
  bool requested = false;
  for (const auto& exit : world.read_messages<engine::app::AppExit>()) {
    (void)exit;
    requested = true;
  }
  if (!requested) return;
  auto& preparation = world.init_resource<ExitPreparation>();
  if (std::exchange(preparation.prepared, true)) return;

  free_cursor(world);
  shutdown_log()->info("Preparing xr_stage for exit");
  release_panels(world);
  // The passthrough threads are not waited for: they end by themselves or with the process.
  if (auto* camera = world.get_resource_mut<passthrough::PassthroughCameraState>()) {
    passthrough::stop_passthrough_camera(camera->camera);
  }
  shutdown_log()->info("Shutting down AR bridge");
  world.resource_mut<ar_bridge::ArBridge>().shutdown();
  std::this_thread::sleep_for(kExitPause);
}

}  // namespace

void ShutdownPlugin::build(engine::app::App& app) {
  app.add_message<engine::app::AppExit>();
  app.init_resource<ExitPreparation>();
  app.add_systems(engine::app::Startup,
                  engine::app::system(wake_loop_on_exit_signal).named("wake_loop_on_exit_signal"));
  app.add_systems(
      engine::app::Update,
      engine::app::system(request_app_exit_on_signal).named("request_app_exit_on_signal"));
  app.add_systems(engine::app::PostUpdate,
                  engine::app::system(prepare_app_exit).named("prepare_app_exit"));
}

}  // namespace xr_stage::stage_plugins
