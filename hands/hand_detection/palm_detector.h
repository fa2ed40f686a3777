#pragma once
// The palm stage of the hand detector: palm candidates decoded from the palm network's outputs,
// the rotated hand region each one implies, and the suppression that keeps the best regions.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "hands/hand_detection/error.h"
#include "hands/hand_detection/hand_roi.h"
#include "hands/hand_detection/math/anchors.h"
#include "hands/hand_detection/math/nms.h"
#include "hands/hand_detection/model_runtime.h"

namespace hand_detection {

/// One palm candidate; coordinates are fractions of the letterboxed square input, `size` the
/// larger side of its box. Keypoint 2 straight above keypoint 0 means fingers up.
struct PalmDetection {
  double score = 0.0;
  double x_center = 0.0;
  double y_center = 0.0;
  double size = 0.0;
  double keypoint0_x = 0.0;
  double keypoint0_y = 0.0;
  double keypoint2_x = 0.0;
  double keypoint2_y = 0.0;
  bool operator==(const PalmDetection&) const = default;
};

struct PalmDetector {
  RuntimeModel model;
  std::vector<math::Anchor> anchors;
  std::vector<float> input;
  std::vector<float> boxes;
  std::vector<float> scores;
  double score_threshold = 0.0;
  std::size_t values_per_anchor = 0;
  std::int32_t input_height = 0;
  std::int32_t input_width = 0;

  /// Reads the sizes from the network: "bad input shape", "bad boxes shape" (fewer than the 10
  /// values decoding reads per anchor) or the network's own error.
  static HandResult<PalmDetector> create(RuntimeModel model, double score_threshold);
};

/// The anchors of a square palm network of that input size.
math::SsdAnchorOptions palm_anchor_options(std::int32_t input_height, std::int32_t input_width);

/// One candidate per anchor whose score is strictly above the threshold, in anchor order.
std::vector<PalmDetection> decode_palms(std::span<const float> boxes, std::span<const float> scores,
                                        std::size_t values_per_anchor,
                                        const std::vector<math::Anchor>& anchors,
                                        double score_threshold);

/// The hand region of a palm in a `width` × `height` frame: turned from keypoint 0 to 2, moved
/// half a palm towards the fingers, scaled by 2.9 and taken out of the letterbox.
HandRoi roi_from_palm(const PalmDetection& palm, std::int32_t width, std::int32_t height);

/// The regions that go on to the landmark stage, best first: suppressed with IoU 0.45 and cut
/// to `max_detections`.
std::vector<HandRoi> palm_regions(const std::vector<PalmDetection>& palms, std::int32_t width,
                                  std::int32_t height, std::size_t max_detections);

}  // namespace hand_detection
