#pragma once
// What the detection thread runs on each camera frame: the hand detector, built once per camera
// start and retuned in place when the settings change.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "hands/hand_detection/camera.h"
#include "hands/hand_detection/detector.h"
#include "hands/hand_detection/error.h"
#include "hands/hand_detection/tracked_hand.h"

namespace xr_stage::stage_plugins::passthrough {

namespace hd = hand_detection;

class FrameDetector {
 public:
  virtual ~FrameDetector() = default;
  virtual hd::HandResult<std::vector<hd::TrackedHand>> detect(const hd::CameraFrame& frame) = 0;
  /// Takes effect at the next `detect`; the detector is not rebuilt.
  virtual void set_config(const hd::DetectorConfig& config) = 0;
};

using DetectorBuilder =
    std::function<hd::HandResult<std::unique_ptr<FrameDetector>>(const hd::DetectorConfig&)>;

/// Builds the detector with the networks built into the program, on `threads` threads.
DetectorBuilder built_in_detector_builder(std::size_t threads = hd::default_thread_count());

/// How the camera starts build their detectors (a resource; tests put a scripted one in).
struct HandDetectorSource {
  DetectorBuilder build = built_in_detector_builder();
};

/// Builds the detector, or logs "Passthrough hand tracking: failed to init detector: …" and gives
/// null. A build that throws (its embedded weights failing to load) is reported the same way
/// instead of ending the renderer.
std::unique_ptr<FrameDetector> init_hand_detector(const DetectorBuilder& build,
                                                  const hd::DetectorConfig& config);

}  // namespace xr_stage::stage_plugins::passthrough
