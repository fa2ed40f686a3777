#include "hands/hand_detection/math/anchors.h"

#include <cmath>
#include <utility>

#include "shared/common_kox/numeric.h"

namespace hand_detection::math {
namespace {

double layer_scale(const SsdAnchorOptions& o, std::size_t layer) {
  const std::size_t n = o.strides.size();
  if (n == 1) return (o.min_scale + o.max_scale) / 2.0;
  return o.min_scale + (o.max_scale - o.min_scale) * double(layer) / double(n - 1);
}

}  // namespace

std::vector<Anchor> generate_anchors(const SsdAnchorOptions& o) {
  std::vector<Anchor> anchors;
  const std::size_t n = o.strides.size();
  std::size_t start = 0;
  while (start < n) {
    std::size_t end = start;
    while (end < n && o.strides[end] == o.strides[start]) ++end;
    std::vector<std::pair<double, double>> pairs;  // (aspect ratio, scale)
    for (std::size_t l = start; l < end; ++l) {
      if (l == 0 && o.reduce_boxes_in_lowest_layer) {
        pairs.insert(pairs.end(), {{1.0, 0.1}, {2.0, layer_scale(o, 0)}, {0.5, layer_scale(o, 0)}});
        continue;
      }
      for (const double r : o.aspect_ratios) pairs.emplace_back(r, layer_scale(o, l));
      if (o.interpolated_scale_aspect_ratio > 0.0) {
        const double next = l == n - 1 ? 1.0 : layer_scale(o, l + 1);
        pairs.emplace_back(o.interpolated_scale_aspect_ratio, std::sqrt(layer_scale(o, l) * next));
      }
    }
    const double stride = o.strides[start];
    const auto rows =
        common_kox::saturating_cast<std::int32_t>(std::ceil(o.input_size_height / stride));
    const auto cols =
        common_kox::saturating_cast<std::int32_t>(std::ceil(o.input_size_width / stride));
    for (std::int32_t y = 0; y < rows; ++y) {
      for (std::int32_t x = 0; x < cols; ++x) {
        for (const auto& [ratio, scale] : pairs) {
          Anchor a;
          a.x_center = (x + o.anchor_offset_x) / cols;
          a.y_center = (y + o.anchor_offset_y) / rows;
          a.width = o.fixed_anchor_size ? 1.0 : scale * std::sqrt(ratio);
          a.height = o.fixed_anchor_size ? 1.0 : scale / std::sqrt(ratio);
          anchors.push_back(a);
        }
      }
    }
    start = end;
  }
  return anchors;
}

}  // namespace hand_detection::math
