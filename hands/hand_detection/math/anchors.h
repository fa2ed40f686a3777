#pragma once
// The fixed grid of SSD anchor boxes that the palm network's outputs are decoded against.

#include <cstdint>
#include <vector>

namespace hand_detection::math {

struct SsdAnchorOptions {
  std::vector<std::int32_t> strides;  // one per feature-map layer, in input pixels
  std::vector<double> aspect_ratios;
  double min_scale = 0.0;
  double max_scale = 0.0;
  double anchor_offset_x = 0.5;  // anchor centre inside its cell, in cells
  double anchor_offset_y = 0.5;
  double interpolated_scale_aspect_ratio = 0.0;  // above 0: one more anchor per cell
  std::int32_t input_size_height = 0;
  std::int32_t input_size_width = 0;
  bool reduce_boxes_in_lowest_layer = false;
  bool fixed_anchor_size = false;
};

/// Centres, widths and heights as fractions of the input.
struct Anchor {
  double x_center = 0.0;
  double y_center = 0.0;
  double width = 0.0;
  double height = 0.0;
  bool operator==(const Anchor&) const = default;
};

std::vector<Anchor> generate_anchors(const SsdAnchorOptions& options);

}  // namespace hand_detection::math
