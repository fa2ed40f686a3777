#include "hands/hand_detection/detector.h"

#include <cmath>
#include <limits>

#include "hands/hand_detection/hand_landmark_model.h"
#include "hands/hand_detection/log.h"
#include "hands/hand_detection/model/embedded_weights.h"
#include "hands/hand_detection/model/hand_detection.h"
#include "hands/hand_detection/model/hand_landmark_full.h"
#include "hands/hand_detection/palm_detector.h"
#include "hands/hand_detection/preprocess.h"
#include "shared/common_kox/logging/logging.h"

namespace hand_detection {
namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

}  // namespace

struct HandDetector::State {
  PalmDetector palm;
  HandLandmarkModel landmark;
  PreprocessScratch scratch;
  CameraFrame adjusted_frame;
  CameraFrame crop_frame;
  DetectorConfig config;
};

HandDetector::HandDetector(std::unique_ptr<State> state) : state_(std::move(state)) {}
HandDetector::~HandDetector() = default;

HandResult<std::unique_ptr<HandDetector>> HandDetector::create(const DetectorConfig& config,
                                                               std::size_t threads) {
  auto pool = WorkerPool::create(threads);
  auto palm = model::hand_detection::from_embedded(pool);
  if (!palm) return tl::unexpected(palm.error());
  auto landmark = model::hand_landmark_full::from_embedded(pool);
  if (!landmark) return tl::unexpected(landmark.error());
  if (model::placeholder_weights()) {
    detector_log()->warn("Hand detection runs on placeholder weights: it finds nothing meaningful");
  }
  return create_with(config, std::move(*palm), std::move(*landmark));
}

HandResult<std::unique_ptr<HandDetector>> HandDetector::create_with(const DetectorConfig& config,
                                                                    RuntimeModel palm,
                                                                    RuntimeModel landmark) {
  auto pool = palm.device.pool;
  auto palm_stage = PalmDetector::create(std::move(palm), config.detector_conf);
  if (!palm_stage) return tl::unexpected(palm_stage.error());
  auto state = std::make_unique<State>();
  state->palm = std::move(*palm_stage);
  state->landmark.model = std::move(landmark);
  state->scratch.pool = std::move(pool);
  state->config = config;
  return std::unique_ptr<HandDetector>(new HandDetector(std::move(state)));
}

HandResult<std::vector<TrackedHand>> HandDetector::detect(const CameraFrame& frame) {
  auto& s = *state_;
  const auto config = s.config;
  const CameraFrame* work = &frame;
  if (std::fabs(config.brightness_scale - 1.0f) >= kEpsilon ||
      std::fabs(config.brightness_bias) >= kEpsilon) {
    copy_with_brightness(s.adjusted_frame, frame, config.brightness_scale, config.brightness_bias);
    work = &s.adjusted_frame;
  }
  auto& palm = s.palm;
  auto letterboxed = resize_letterbox(s.scratch, *work, palm.input_width, palm.input_height);
  if (!letterboxed) return tl::unexpected(letterboxed.error());
  if (auto tensor = frame_to_tensor(*letterboxed->first, palm.input); !tensor) {
    return tl::unexpected(tensor.error());
  }
  const std::size_t shape[] = {1, std::size_t(palm.input_height), std::size_t(palm.input_width), 3};
  const std::span<float> outputs[] = {palm.boxes, palm.scores};
  if (auto ran = run_model(palm.model, shape, palm.input, outputs); !ran) {
    return tl::unexpected(ran.error());
  }
  const auto palms = decode_palms(palm.boxes, palm.scores, palm.values_per_anchor, palm.anchors,
                                  palm.score_threshold);
  const auto regions = palm_regions(palms, work->cols, work->rows, config.max_detections);
  std::vector<TrackedHand> hands;
  for (const auto& region : regions) {
    if (auto hand = find_landmarks(s.landmark, s.scratch, s.crop_frame, *work, region,
                                   config.min_landmark_score)) {
      hands.push_back(std::move(*hand));
    }
  }
  return hands;
}

const DetectorConfig& HandDetector::config() const { return state_->config; }

void HandDetector::set_config(const DetectorConfig& config) {
  state_->config = config;
  state_->palm.score_threshold = config.detector_conf;
}

}  // namespace hand_detection
