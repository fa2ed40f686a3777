#pragma once
// The simple solids the pointers and handles are made of.

#include <cstdint>

#include "engine/mesh/mesh.h"

namespace xr_stage::stage_plugins::openxr_controller {

/// A box of these full sizes, centred at the origin.
engine::mesh::Mesh box_mesh(float x, float y, float z);
/// A cylinder along local +Y, centred on its midpoint, closed at both ends.
engine::mesh::Mesh capped_cylinder(float radius, float half_height, std::uint32_t segments);

}  // namespace xr_stage::stage_plugins::openxr_controller
