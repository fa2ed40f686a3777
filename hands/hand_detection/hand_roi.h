#pragma once
// A rotated square hand region of a frame.

namespace hand_detection {

/// `size` is the side as a fraction of the longer frame side; `rotation` in radians, [-π, π);
/// the centre as fractions of the frame's width and height; `score` the palm score it came from.
struct HandRoi {
  double size = 0.0;
  double rotation = 0.0;
  double x_center = 0.0;
  double y_center = 0.0;
  double score = 0.0;
  bool operator==(const HandRoi&) const = default;
};

}  // namespace hand_detection
