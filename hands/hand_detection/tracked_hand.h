#pragma once
// The result record of hand detection: one hand with its 21 landmarks in frame pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace hand_detection {

enum class Handedness { Left, Right };

/// One landmark of the network's 21-point hand model: 0 the wrist, 4 the thumb tip, 8 the index
/// fingertip, 12 the middle fingertip, 16 the ring fingertip, 5 and 17 the bases of the index and
/// little fingers. x and y are frame pixels (x right, y down); z is the network's own value;
/// `score` is the hand's presence score, the same in all 21.
struct HandLandmark {
  std::size_t index = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double score = 0.0;
  bool operator==(const HandLandmark&) const = default;
};

/// The hand region's axis-aligned square in frame pixels, clamped to the frame.
struct HandBox {
  double x_min = 0.0;
  double y_min = 0.0;
  double x_max = 0.0;
  double y_max = 0.0;
  bool operator==(const HandBox&) const = default;
};

/// One hand found in a frame. The detector always fills the optional fields; `rotation` is in
/// radians in [-π, π), 0 with the fingers up in the image; centre and size are frame pixels.
struct TrackedHand {
  std::optional<double> rotation;
  std::optional<double> center_x;
  std::optional<double> center_y;
  std::optional<double> size;
  std::vector<HandLandmark> landmarks;
  HandBox bbox;
  double score = 0.0;  // the palm score of the region
  std::int32_t image_width = 0;
  std::int32_t image_height = 0;
  std::optional<Handedness> handedness;

  /// The first landmark whose `index` is `number`, or none.
  std::optional<HandLandmark> landmark(std::size_t number) const;
  bool operator==(const TrackedHand&) const = default;
};

}  // namespace hand_detection
