#pragma once
// How bright the theater is for a brightness of 0 (dim) to 1 (lit). Qt Quick 3D 6.4 has no
// scene exposure, so the lights' brightness is scaled by the exposure instead.

namespace app::features::vr_video {

struct TheaterLighting {
  double exposure = 0.0;
  double environmentIntensity = 0.0;
  double directional = 0.0;
  double glow = 0.0;
  double ceiling = 0.0;
};

/// The lighting for `brightness`, clamped to [0, 1] first (NaN counts as 0).
TheaterLighting theater_lighting(double brightness);

}  // namespace app::features::vr_video
