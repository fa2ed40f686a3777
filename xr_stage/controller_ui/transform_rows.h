#pragma once
// Slider rows that edit a transform in place: a position row and a unit-quaternion rotation row,
// each in a frame of its own.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace xr_stage::controller_ui {

/// The rotation after an edit of its four values: scaled to unit length; a quaternion of
/// (nearly) zero length has no direction, so `previous` stays.
glm::quat normalized_rotation(glm::quat edited, glm::quat previous);

/// "Position" with sliders X, Y, Z in [-range, range]; true when a value changed.
bool show_position_row(glm::vec3& position, float range);
/// "Rotation" with sliders X, Y, Z, W in [-1, 1], renormalised after a change; true then.
bool show_rotation_row(glm::quat& rotation);

}  // namespace xr_stage::controller_ui
