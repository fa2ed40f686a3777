#pragma once
// The two weight blobs built into the program's read-only data, each 256-byte aligned.

#include <cstdint>
#include <span>

namespace hand_detection::model {

std::span<const std::uint8_t> palm_weight_blob();
std::span<const std::uint8_t> landmark_weight_blob();

/// True when the build had no models and embedded seeded random weights instead: detection then
/// runs but finds nothing meaningful.
bool placeholder_weights();

}  // namespace hand_detection::model
