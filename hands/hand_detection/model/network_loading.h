#pragma once
// What both networks' loaders share: the parameters of a blob by name, and the warm-up run.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "hands/hand_detection/error.h"
#include "hands/hand_detection/model/network_layers.h"
#include "hands/hand_detection/model_runtime.h"

namespace hand_detection::model {

/// Every parameter of `layers` from `blob`; a failure reads "embedded weights failed to load: "
/// followed by the loader's "Import errors: …" or "Missing tensors: …".
HandResult<std::map<std::string, std::vector<float>>> load_network_parameters(
    std::span<const std::uint8_t> blob, const std::vector<LayerSpec>& layers);

/// Runs the network once on zeros of its input shape and drops the outputs.
HandResult<void> warm_up(const RuntimeModel& model);

}  // namespace hand_detection::model
