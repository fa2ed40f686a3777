#include "hands/hand_detection/model/embedded_weights.h"

extern "C" {
extern const std::uint8_t orvelxr_palm_weights[];
extern const std::uint8_t orvelxr_palm_weights_end[];
extern const std::uint8_t orvelxr_landmark_weights[];
extern const std::uint8_t orvelxr_landmark_weights_end[];
}

namespace hand_detection::model {

std::span<const std::uint8_t> palm_weight_blob() {
  return {orvelxr_palm_weights, orvelxr_palm_weights_end};
}

std::span<const std::uint8_t> landmark_weight_blob() {
  return {orvelxr_landmark_weights, orvelxr_landmark_weights_end};
}

bool placeholder_weights() { return ORVELXR_PLACEHOLDER_HAND_WEIGHTS != 0; }

}  // namespace hand_detection::model
