#pragma once
// The palm detector network: a 192×192 RGB image in, 18 regression values and one raw score for
// each of 2016 anchors out (24×24 cells with 2 anchors first, then 12×12 cells with 6).

#include <cstdint>
#include <memory>
#include <span>

#include "hands/hand_detection/error.h"
#include "hands/hand_detection/model_runtime.h"

namespace hand_detection::model::hand_detection {

inline constexpr std::size_t kInputSide = 192;
inline constexpr std::size_t kAnchors = 2016;
inline constexpr std::size_t kValuesPerAnchor = 18;

/// The network with the weights built into the program, run once on zeros before it is returned.
HandResult<RuntimeModel> from_embedded(std::shared_ptr<WorkerPool> pool);
/// The same from any blob (tests hand in damaged ones).
HandResult<RuntimeModel> from_blob(std::span<const std::uint8_t> blob,
                                   std::shared_ptr<WorkerPool> pool);

}  // namespace hand_detection::model::hand_detection
