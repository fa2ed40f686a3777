#include "hands/hand_detection/hand_landmark_model.h"

#include <algorithm>
#include <cmath>

namespace hand_detection {
namespace {

constexpr std::int32_t kSide = 224;
constexpr std::size_t kLandmarks = 21;

double logistic(double x) { return 1.0 / (1.0 + std::exp(-std::clamp(x, -80.0, 80.0))); }

/// `value` within [0, high]; NaN gives 0.
double clamp_to(double value, double high) { return std::fmin(std::fmax(value, 0.0), high); }

}  // namespace

std::optional<TrackedHand> find_landmarks(HandLandmarkModel& stage, PreprocessScratch& scratch,
                                          CameraFrame& crop_frame, const CameraFrame& frame,
                                          const HandRoi& region, double min_landmark_score) {
  const std::int32_t w = frame.cols;
  const std::int32_t h = frame.rows;
  const double longer = double(std::max(w, h));
  if (!crop_rotated_roi(scratch, frame, region)) return std::nullopt;
  copy_frame(crop_frame, scratch.crop);
  const double cw = crop_frame.cols;
  const double ch = crop_frame.rows;

  auto resized = resize_letterbox(scratch, crop_frame, kSide, kSide);
  if (!resized) return std::nullopt;
  const auto& [letterboxed, image] = *resized;
  const double rw = image->cols;
  const double rh = image->rows;
  const double pad_x = std::max(0, (letterboxed->cols - image->cols) / 2);
  const double pad_y = std::max(0, (letterboxed->rows - image->rows) / 2);
  if (!frame_to_tensor(*letterboxed, stage.input)) return std::nullopt;

  const std::size_t shape[] = {1, std::size_t(kSide), std::size_t(kSide), 3};
  const std::span<float> outputs[] = {stage.landmarks, stage.presence, stage.handedness,
                                      stage.world_landmarks};
  if (!run_model(stage.model, shape, stage.input, outputs)) return std::nullopt;
  // "landmark: short output"
  if (stage.landmarks.size() < 63 || stage.world_landmarks.size() < 63) return std::nullopt;

  const double presence = logistic(stage.presence[0]);
  const auto handedness = stage.handedness[0] > 0.5f ? Handedness::Right : Handedness::Left;
  if (min_landmark_score > presence) return std::nullopt;

  const double cx = region.x_center * w;
  const double cy = region.y_center * h;
  const double c = std::cos(region.rotation);
  const double s = std::sin(region.rotation);
  TrackedHand hand;
  for (std::size_t k = 0; k < kLandmarks; ++k) {
    const double lx = stage.landmarks[3 * k];
    const double ly = stage.landmarks[3 * k + 1];
    const double crop_x = clamp_to((lx - pad_x) / (rw / cw), cw);
    const double crop_y = clamp_to((ly - pad_y) / (rh / ch), ch);
    const double dx = crop_x - cw / 2;
    const double dy = crop_y - ch / 2;
    hand.landmarks.push_back({k, clamp_to(c * dx - s * dy + cx, w),
                              clamp_to(s * dx + c * dy + cy, h), double(stage.landmarks[3 * k + 2]),
                              presence});
  }
  const double size = region.size * longer;
  hand.rotation = region.rotation;
  hand.center_x = cx;
  hand.center_y = cy;
  hand.size = size;
  hand.bbox = {clamp_to(cx - size / 2, w), clamp_to(cy - size / 2, h), clamp_to(cx + size / 2, w),
               clamp_to(cy + size / 2, h)};
  hand.score = region.score;
  hand.image_width = w;
  hand.image_height = h;
  hand.handedness = handedness;
  return hand;
}

}  // namespace hand_detection
