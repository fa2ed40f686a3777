#pragma once
// HandTrackingStabilizer: between the detections found anew in every camera frame and the hands
// the engine uses. Each new result is matched hand by hand to the tracks (wrist distance and
// handedness), matched landmarks are blended with a fixed-weight moving average, a track lives
// 0.2 s without a match, and unmatched hands start new tracks.

#include <cstdint>
#include <vector>

#include "xr_stage/stage_plugins/passthrough/passthrough_shared.h"

namespace xr_stage::stage_plugins::passthrough {

/// One track: the smoothed hand and the engine time it was created or last matched.
struct StabilizedHand {
  hd::TrackedHand hand;
  float last_seen = 0.0f;
};

/// A resource; called once a frame with the detection thread's newest result.
struct HandTrackingStabilizer {
  static constexpr float match_radius = 140.0f;  // frame pixels between wrists
  static constexpr float missing_handedness_penalty = 10.0f;
  static constexpr float wrong_handedness_penalty = 40.0f;
  static constexpr double track_weight = 0.55;
  static constexpr double detection_weight = 0.45;
  static constexpr float track_lifetime = 0.2f;  // seconds

  std::vector<StabilizedHand> tracks;  // oldest first
  /// The sequence of the newest detections blended in; a result with this sequence was seen.
  std::uint64_t last_sequence = 0;

  /// Blends a result into the tracks the first time it is seen, ages the tracks in every call,
  /// and returns a copy of the tracks' hands with the detections' frame size. `now` is the engine
  /// clock in seconds.
  PassthroughHandTrackingResource stabilize(const HandDetections& detections, float now);
};

}  // namespace xr_stage::stage_plugins::passthrough
