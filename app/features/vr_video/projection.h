#pragma once
// The numbers of the projection for one viewing direction, shared by the fragment program's
// uniforms and the constants of the engine's hook shader, and the hook shader's text.

#include <QString>

#include "app/features/vr_video/vr_types.h"

namespace app::features::vr_video {

class Vr360PlayerController;

struct ProjectionParams {
  double yaw = 0.0;    // degrees, (-180, 180]
  double pitch = 0.0;  // degrees, [-85, 85]
  double roll = 0.0;   // degrees, [-180, 180]
  double fov = 90.0;   // horizontal, degrees, [30, 130]
  StereoLayout layout = StereoLayout::mono;
  SphereCoverage coverage = SphereCoverage::full;
  bool split = false;

  bool operator==(const ProjectionParams&) const = default;
};

/// An angle in degrees moved into (-180, 180].
double wrap_yaw(double degrees);

/// Wraps and clamps raw angles as the shaders take them.
ProjectionParams projection_params(double yaw, double pitch, double roll, double fov,
                                   StereoLayout layout, SphereCoverage coverage,
                                   VrDisplayMode mode);
/// The same from a controller's fused orientation and choices.
ProjectionParams projection_params(const Vr360PlayerController& controller);

/// The engine's GLSL user shader that draws the projection for `params`.
QString hook_shader_text(const ProjectionParams& params);

}  // namespace app::features::vr_video
