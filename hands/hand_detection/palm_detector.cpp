#include "hands/hand_detection/palm_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hand_detection {
namespace {

// Decoding reads values 0 to 9 of each anchor's row.
constexpr std::size_t kValuesRead = 10;
// Box values are in pixels of the 192-pixel network the anchors were made for.
constexpr double kDivisor = 192.0;
constexpr double kRegionScale = 2.9;
constexpr double kIouThreshold = 0.45;
constexpr std::size_t kMaxKept = 100;

double logistic(double x) { return 1.0 / (1.0 + std::exp(-std::clamp(x, -80.0, 80.0))); }

/// θ brought into [-π, π).
double wrap_angle(double theta) {
  constexpr double two_pi = 2.0 * std::numbers::pi;
  return theta - two_pi * std::floor((theta + std::numbers::pi) / two_pi);
}

}  // namespace

math::SsdAnchorOptions palm_anchor_options(std::int32_t input_height, std::int32_t input_width) {
  math::SsdAnchorOptions options;
  options.strides = {8, 16, 16, 16};
  options.aspect_ratios = {1.0};
  options.min_scale = 0.1484375;
  options.max_scale = 0.75;
  options.anchor_offset_x = 0.5;
  options.anchor_offset_y = 0.5;
  options.interpolated_scale_aspect_ratio = 1.0;
  options.input_size_height = input_height;
  options.input_size_width = input_width;
  options.reduce_boxes_in_lowest_layer = false;
  options.fixed_anchor_size = true;
  return options;
}

HandResult<PalmDetector> PalmDetector::create(RuntimeModel model, double score_threshold) {
  if (model.input_shape.size() < 3) return message_error("bad input shape");
  auto boxes_shape = model.output_shape(0);
  if (!boxes_shape) return tl::unexpected(boxes_shape.error());
  if (boxes_shape->empty() || boxes_shape->back() < kValuesRead) {
    return message_error("bad boxes shape");
  }
  PalmDetector palm;
  palm.values_per_anchor = boxes_shape->back();
  palm.input_height = std::int32_t(std::min<std::size_t>(model.input_shape[1], 1 << 14));
  palm.input_width = std::int32_t(std::min<std::size_t>(model.input_shape[2], 1 << 14));
  palm.anchors = math::generate_anchors(palm_anchor_options(palm.input_height, palm.input_width));
  palm.input.assign(std::size_t(palm.input_height) * std::size_t(palm.input_width) * 3, 0.0f);
  palm.boxes.assign(palm.values_per_anchor * palm.anchors.size(), 0.0f);
  palm.scores.assign(palm.anchors.size(), 0.0f);
  palm.score_threshold = score_threshold;
  palm.model = std::move(model);
  return palm;
}

std::vector<PalmDetection> decode_palms(std::span<const float> boxes, std::span<const float> scores,
                                        std::size_t values_per_anchor,
                                        const std::vector<math::Anchor>& anchors,
                                        double score_threshold) {
  std::vector<PalmDetection> palms;
  if (values_per_anchor < kValuesRead) return palms;
  for (std::size_t j = 0; j < scores.size() && j < anchors.size(); ++j) {
    const double score = logistic(scores[j]);
    if (!(score > score_threshold)) continue;
    if (boxes.size() < values_per_anchor * (j + 1)) break;
    const float* r = boxes.data() + values_per_anchor * j;
    const auto& a = anchors[j];
    const double sx = a.width / kDivisor;
    const double sy = a.height / kDivisor;
    PalmDetection palm;
    palm.score = score;
    palm.x_center = a.x_center + r[0] * sx;
    palm.y_center = a.y_center + r[1] * sy;
    palm.size = std::fmax(r[2] * sx, r[3] * sy);
    palm.keypoint0_x = a.x_center + r[4] * sx;
    palm.keypoint0_y = a.y_center + r[5] * sy;
    palm.keypoint2_x = a.x_center + r[8] * sx;
    palm.keypoint2_y = a.y_center + r[9] * sy;
    palms.push_back(palm);
  }
  return palms;
}

HandRoi roi_from_palm(const PalmDetection& palm, std::int32_t width, std::int32_t height) {
  const double dx = palm.keypoint2_x - palm.keypoint0_x;
  const double dy = palm.keypoint2_y - palm.keypoint0_y;
  const double theta = wrap_angle(std::numbers::pi / 2 - std::atan2(-dy, dx));
  double x = palm.x_center + std::sin(theta) * palm.size / 2;
  double y = palm.y_center - std::cos(theta) * palm.size / 2;
  const double longer = double(std::max(width, height));
  const double pad = double(std::abs(width - height) / 2);
  if (height > width) {
    x = (x * longer - pad) / width;
  } else {
    y = (y * longer - pad) / height;
  }
  return HandRoi{palm.size * kRegionScale, theta, x, y, palm.score};
}

std::vector<HandRoi> palm_regions(const std::vector<PalmDetection>& palms, std::int32_t width,
                                  std::int32_t height, std::size_t max_detections) {
  std::vector<HandRoi> regions;
  for (const auto& palm : palms) {
    if (palm.size > 0.0) regions.push_back(roi_from_palm(palm, width, height));
  }
  if (regions.empty()) return regions;
  std::stable_sort(regions.begin(), regions.end(),
                   [](const HandRoi& a, const HandRoi& b) { return a.score > b.score; });
  const double longer = double(std::max(width, height));
  std::vector<std::array<double, 4>> boxes;
  std::vector<double> scores;
  for (const auto& r : regions) {
    const double cx = r.x_center * width;
    const double cy = r.y_center * height;
    const double half = r.size * longer / 2;
    boxes.push_back({cx - half, cy - half, cx + half, cy + half});
    scores.push_back(r.score);
  }
  std::vector<HandRoi> kept;
  for (const auto& merged : math::weighted_nms(boxes, scores, kIouThreshold, kMaxKept)) {
    if (kept.size() >= max_detections) break;
    kept.push_back(
        HandRoi{std::fmax(merged.x_max - merged.x_min, merged.y_max - merged.y_min) / longer,
                regions[merged.index].rotation, (merged.x_min + merged.x_max) / 2 / width,
                (merged.y_min + merged.y_max) / 2 / height, merged.score});
  }
  return kept;
}

}  // namespace hand_detection
