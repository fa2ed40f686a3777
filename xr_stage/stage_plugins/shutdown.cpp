#include "xr_stage/stage_plugins/shutdown.h"

#include <semaphore.h>
#include <signal.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "engine/window/window.h"
#include "glasses/ar_bridge/native.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/gpu_capture/gpu_capture.h"
#include "xr_stage/stage_plugins/log.h"
#include "xr_stage/stage_plugins/passthrough.h"
#include "xr_stage/stage_plugins/passthrough_shared.h"

namespace xr_stage::stage_plugins {
namespace {

using engine::ecs::World;

// Shared by the signal's waiting thread (writer) and the engine's main thread (reader).
std::atomic<bool>& exit_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

sem_t signal_semaphore;
std::atomic<bool> handler_installed{false};

// Runs in signal context: sem_post is the one thing allowed here.
extern "C" void on_console_signal(int) {
  const int saved = errno;
  sem_post(&signal_semaphore);
  errno = saved;
}

// Lives until the process ends; detached so that no exit path has to join it.
void wait_for_signals() {
  for (;;) {
    if (sem_wait(&signal_semaphore) == 0) {
      raise_exit_signal();
    } else if (errno != EINTR) {
      return;
    }
  }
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

bool install_console_control_handler() {
  if (handler_installed.exchange(true)) return false;
  if (sem_init(&signal_semaphore, 0, 0) != 0) return false;
  struct sigaction action {};
  action.sa_handler = on_console_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigaction(signal_number, &action, nullptr) != 0) return false;
  }
  try {
    std::thread(wait_for_signals).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void raise_exit_signal() { exit_flag().store(true); }

void request_app_exit_on_signal(World& world) {
  if (!exit_flag().exchange(false)) return;
  shutdown_log()->info("Exit signal received; requesting AppExit");
  world.write_message(engine::app::AppExit::success());
}

void prepare_app_exit(World& world) {
  bool requested = false;
  for (const auto& exit : world.read_messages<engine::app::AppExit>()) {
    (void)exit;
    requested = true;
  }
  if (!requested) return;
  auto& preparation = world.init_resource<ExitPreparation>();
  if (preparation.prepared->exchange(true)) return;

  free_cursor(world);
  shutdown_log()->info("Preparing xr_stage for exit");
  release_panels(world);
  if (auto* camera = world.get_resource_mut<PassthroughCameraState>()) {
    stop_passthrough_camera(*camera);
  }
  if (const auto* channels = world.get_resource<PassthroughHandTrackingChannels>()) {
    channels->stop->store(true);
  }
  shutdown_log()->info("Shutting down AR bridge");
  world.resource_mut<ar_bridge::ArBridge>().shutdown();
  std::this_thread::sleep_for(kExitPause);
}

void ShutdownPlugin::build(engine::app::App& app) {
  (void)install_console_control_handler();
  app.add_message<engine::app::AppExit>();
  app.init_resource<ExitPreparation>();
  app.add_systems(
      engine::app::Update,
      engine::app::system(request_app_exit_on_signal).named("request_app_exit_on_signal"));
  app.add_systems(engine::app::PostUpdate,
                  engine::app::system(prepare_app_exit).named("prepare_app_exit"));
}

}  // namespace xr_stage::stage_plugins
