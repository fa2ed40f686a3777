#pragma once
// The component of what the keyboard and mouse controller moves: the AR-space camera, every
// monitor or window panel and the root of every web panel. Kept with the shared records, so that
// the plugins that spawn such entities need not depend on the controller.

#include <glm/vec3.hpp>

namespace xr_stage::data {

struct InputControllableEntity {
  /// Share of `velocity` lost per frame without movement input; clamped to 0..1 when used.
  float damping = 0.5f;
  /// World units per second: x right, y up, z forward.
  glm::vec3 velocity{0.0f};
};

}  // namespace xr_stage::data
