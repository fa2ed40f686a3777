#pragma once
// Bounded reads of glTF accessors: every offset, stride and count is checked against its
// buffer before a byte is read, since the file's own numbers are not to be trusted.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "xr_stage/stage_plugins/immersive_environment/load_error.h"

namespace tinygltf {
class Model;
}

namespace xr_stage::stage_plugins::immersive_environment {

/// An accessor's elements as floats (normalized integers mapped to 0..1 or -1..1), `components`
/// a vertex; an accessor with fewer components is refused.
LoadResult<std::vector<float>> read_float_accessor(const tinygltf::Model& model, int accessor,
                                                   int components, std::uint64_t max_count);
/// An index accessor (unsigned byte, short or int scalars).
LoadResult<std::vector<std::uint32_t>> read_index_accessor(const tinygltf::Model& model,
                                                           int accessor, std::uint64_t max_count);

}  // namespace xr_stage::stage_plugins::immersive_environment
