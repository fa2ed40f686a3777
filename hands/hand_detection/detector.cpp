#include "hands/hand_detection/detector.h"

namespace hand_detection {

struct HandDetector::State {
  DetectorConfig config;
  RuntimeModel palm;
  RuntimeModel landmark;
};

HandDetector::HandDetector(std::unique_ptr<State> state) : state_(std::move(state)) {}
HandDetector::~HandDetector() = default;

HandResult<std::unique_ptr<HandDetector>> HandDetector::create(const DetectorConfig&, std::size_t) {
  return message_error("hand detection networks are not built into this program yet");
}

HandResult<std::unique_ptr<HandDetector>> HandDetector::create_with(const DetectorConfig& config,
                                                                    RuntimeModel palm,
                                                                    RuntimeModel landmark) {
  auto state = std::make_unique<State>(State{config, std::move(palm), std::move(landmark)});
  return std::unique_ptr<HandDetector>(new HandDetector(std::move(state)));
}

HandResult<std::vector<TrackedHand>> HandDetector::detect(const CameraFrame&) {
  return std::vector<TrackedHand>{};
}

const DetectorConfig& HandDetector::config() const { return state_->config; }

void HandDetector::set_config(const DetectorConfig& config) { state_->config = config; }

}  // namespace hand_detection
