#pragma once
// The hand landmark network: a 224×224 RGB hand crop in; out 21 (x, y, z) landmarks in input
// pixels, the presence value, the handedness value and a second set of 21 triples.

#include <cstdint>
#include <memory>
#include <span>

#include "hands/hand_detection/error.h"
#include "hands/hand_detection/model_runtime.h"

namespace hand_detection::model::hand_landmark_full {

inline constexpr std::size_t kInputSide = 224;

/// The network with the weights built into the program, run once on zeros before it is returned.
HandResult<RuntimeModel> from_embedded(std::shared_ptr<WorkerPool> pool);
HandResult<RuntimeModel> from_blob(std::span<const std::uint8_t> blob,
                                   std::shared_ptr<WorkerPool> pool);

}  // namespace hand_detection::model::hand_landmark_full
