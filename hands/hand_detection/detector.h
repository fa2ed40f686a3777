#pragma once
// The hand detector: one camera frame in, the hands seen in it out. It owns both networks, their
// buffers, the anchor grid and the preprocessing scratch, and is used by one thread.

#include <cstddef>
#include <memory>
#include <vector>

#include "hands/hand_detection/camera.h"
#include "hands/hand_detection/error.h"
#include "hands/hand_detection/hand_roi.h"
#include "hands/hand_detection/model_runtime.h"
#include "hands/hand_detection/tracked_hand.h"

namespace hand_detection {

/// The detector's settings, as the hand-tracking settings hold them.
struct DetectorConfig {
  double detector_conf = 0.65;       // a palm needs a score strictly above this
  std::size_t max_detections = 2;    // hand regions that go on to the landmark stage per frame
  double min_landmark_score = 0.65;  // minimum presence score, on its [0.5, 0.7311] scale
  float brightness_scale = 1.0f;
  float brightness_bias = 0.0f;
  bool operator==(const DetectorConfig&) const = default;
};

class HandDetector {
 public:
  /// Builds both networks from the weights inside the program, on a pool of `threads` threads.
  static HandResult<std::unique_ptr<HandDetector>> create(
      const DetectorConfig& config, std::size_t threads = default_thread_count());
  /// The same around networks the caller made (tests script them).
  static HandResult<std::unique_ptr<HandDetector>> create_with(const DetectorConfig& config,
                                                               RuntimeModel palm,
                                                               RuntimeModel landmark);
  ~HandDetector();

  /// The hands in `frame`, best palm score first; fails only when the palm stage fails.
  HandResult<std::vector<TrackedHand>> detect(const CameraFrame& frame);

  const DetectorConfig& config() const;
  /// Takes effect at the next `detect`.
  void set_config(const DetectorConfig& config);

 private:
  struct State;
  explicit HandDetector(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace hand_detection
