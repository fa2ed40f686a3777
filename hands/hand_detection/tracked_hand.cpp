#include "hands/hand_detection/tracked_hand.h"

#include <algorithm>

namespace hand_detection {

std::optional<HandLandmark> TrackedHand::landmark(std::size_t number) const {
  auto it = std::find_if(landmarks.begin(), landmarks.end(),
                         [number](const HandLandmark& l) { return l.index == number; });
  if (it == landmarks.end()) return std::nullopt;
  return *it;
}

}  // namespace hand_detection
