#pragma once
// One running passthrough camera: a thread that reads and prepares its frames and, with hand
// tracking, a thread that runs the hand detector on the newest one. They meet the engine only in
// cells that hold the newest value; a stop flag ends both, and nothing ever waits for them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hands/hand_detection/camera.h"
#include "xr_stage/stage_plugins/passthrough/frame_detector.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_shared.h"

namespace xr_stage::stage_plugins::passthrough {

/// One picture for the background: red, green, blue, alpha (255) a pixel, rows top down.
struct PassthroughRgbaFrame {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// What a camera start returns. Dropping it stops the camera as stop_passthrough_camera does.
struct PassthroughCameraHandle {
  Cell<std::optional<PassthroughRgbaFrame>> latest_image;
  Flag stop;
  /// Set by the camera thread when the camera did not open.
  Flag open_failed;
  /// The device choice the camera was started for.
  std::string selector;
  std::optional<std::jthread> camera_thread;
  std::optional<std::jthread> detect_thread;

  PassthroughCameraHandle() = default;
  PassthroughCameraHandle(PassthroughCameraHandle&&) noexcept = default;
  PassthroughCameraHandle& operator=(PassthroughCameraHandle&& other) noexcept;
  ~PassthroughCameraHandle();
};

/// The running camera (a resource) and the uid it was started for.
struct PassthroughCameraState {
  std::optional<std::string> camera_uid;
  PassthroughCameraHandle camera;
};

/// The device choice as a selector text: the uid when given (even empty), else the index in
/// decimal, else "usb".
std::string camera_selector(const std::optional<std::string>& uid,
                            std::optional<std::uint32_t> index);

/// Starts the camera's threads; none when the camera thread cannot be started. The channels
/// are shared with the threads, not copied.
std::optional<PassthroughCameraHandle> start_passthrough_camera(
    const std::optional<std::string>& uid, std::optional<std::uint32_t> index,
    const PassthroughHandTrackingChannels& channels, bool hand_tracking,
    DetectorBuilder build_detector = built_in_detector_builder());

/// The notice shown in the AR space when the camera for `selector` did not open.
std::string camera_failure_notice(const std::string& selector);

/// Asks the camera's threads to end and lets go of them at once; a second call only sets the
/// flag again.
void stop_passthrough_camera(PassthroughCameraHandle& camera);

/// Body of the camera thread; `wake` (may be empty) is called after each new picture.
void run_passthrough_camera_thread(std::string selector,
                                   Cell<std::optional<PassthroughRgbaFrame>> latest_image,
                                   Cell<std::optional<hd::CameraFrame>> detect_frame, Flag stop,
                                   Flag open_failed, Flag enabled, Cell<hd::DetectorConfig> config,
                                   bool hand_tracking, std::function<void()> wake);

/// Body of the detection thread; `wake` (may be empty) is called after each new result and
/// once the detector is ready.
void run_passthrough_hand_detect_thread(Cell<std::optional<hd::CameraFrame>> detect_frame,
                                        Cell<HandDetections> results, Flag stop, Flag enabled,
                                        Cell<hd::DetectorConfig> config, Flag detector_ready,
                                        DetectorBuilder build_detector, std::function<void()> wake);

}  // namespace xr_stage::stage_plugins::passthrough
