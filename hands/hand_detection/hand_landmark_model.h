#pragma once
// The landmark stage of the hand detector: one hand region cut out of the frame, run through the
// landmark network and mapped back into frame pixels.

#include <optional>
#include <vector>

#include "hands/hand_detection/camera.h"
#include "hands/hand_detection/hand_roi.h"
#include "hands/hand_detection/model_runtime.h"
#include "hands/hand_detection/preprocess.h"
#include "hands/hand_detection/tracked_hand.h"

namespace hand_detection {

struct HandLandmarkModel {
  RuntimeModel model;
  std::vector<float> input = std::vector<float>(224 * 224 * 3, 0.0f);
  std::vector<float> landmarks = std::vector<float>(63, 0.0f);  // x, y in network pixels, z
  std::vector<float> presence = std::vector<float>(1, 0.0f);    // already a logistic output
  std::vector<float> handedness = std::vector<float>(1, 0.0f);
  std::vector<float> world_landmarks = std::vector<float>(63, 0.0f);  // length checked, unused
};

/// The hand in `region` of `frame`, or none when the region gives no crop, the network fails or
/// the presence score is under `min_landmark_score`. Never fails otherwise.
std::optional<TrackedHand> find_landmarks(HandLandmarkModel& stage, PreprocessScratch& scratch,
                                          CameraFrame& crop_frame, const CameraFrame& frame,
                                          const HandRoi& region, double min_landmark_score);

}  // namespace hand_detection
