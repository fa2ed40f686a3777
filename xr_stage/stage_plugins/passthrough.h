#pragma once
// PassthroughPlugin: the PC camera's picture behind the 3D scene. The camera is not read yet; the
// state the exit preparation stops is already its own.

#include <optional>
#include <string>
#include <thread>

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

/// The running passthrough camera (a resource).
struct PassthroughCameraState {
  /// Each thread ends on its own once its stop is requested.
  std::optional<std::jthread> reader_thread;
  std::optional<std::jthread> detection_thread;
  std::optional<std::string> device;

  PassthroughCameraState() = default;
  PassthroughCameraState(PassthroughCameraState&&) = default;
  PassthroughCameraState& operator=(PassthroughCameraState&&) = default;
  /// Threads still held are told to stop and let go, never joined.
  ~PassthroughCameraState() {
    let_go(reader_thread);
    let_go(detection_thread);
  }

  /// Requests the thread's stop and lets go of it without waiting.
  static void let_go(std::optional<std::jthread>& thread) {
    if (!thread) return;
    thread->request_stop();
    if (thread->joinable()) thread->detach();
    thread.reset();
  }
};

/// Tells the camera threads to stop and lets go of them without waiting.
inline void stop_passthrough_camera(PassthroughCameraState& state) {
  PassthroughCameraState::let_go(state.reader_thread);
  PassthroughCameraState::let_go(state.detection_thread);
}

class PassthroughPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
