#pragma once
// PassthroughPlugin: the PC camera's picture behind the 3D scene. The camera is not read yet; the
// state the exit preparation stops is already its own.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

/// The running passthrough camera (a resource).
struct PassthroughCameraState {
  /// Seen by the camera-reader thread, which ends on its own once it is set.
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::optional<std::thread> reader_thread;
  std::optional<std::thread> detection_thread;
  std::optional<std::string> device;

  PassthroughCameraState() = default;
  PassthroughCameraState(PassthroughCameraState&&) = default;
  PassthroughCameraState& operator=(PassthroughCameraState&&) = default;
  /// Threads still held are let go, never joined: they end by themselves.
  ~PassthroughCameraState() {
    if (reader_thread && reader_thread->joinable()) reader_thread->detach();
    if (detection_thread && detection_thread->joinable()) detection_thread->detach();
  }
};

/// Tells the camera threads to stop and lets go of them without waiting.
inline void stop_passthrough_camera(PassthroughCameraState& state) {
  state.stop->store(true);
  if (state.reader_thread && state.reader_thread->joinable()) state.reader_thread->detach();
  if (state.detection_thread && state.detection_thread->joinable()) state.detection_thread->detach();
  state.reader_thread.reset();
  state.detection_thread.reset();
}

class PassthroughPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
