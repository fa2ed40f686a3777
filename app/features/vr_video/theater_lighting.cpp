#include "app/features/vr_video/theater_lighting.h"

#include <algorithm>
#include <cmath>

namespace app::features::vr_video {

TheaterLighting theater_lighting(double brightness) {
  const double b = std::isnan(brightness) ? 0.0 : std::clamp(brightness, 0.0, 1.0);
  return {1.25 * b + 0.35, 1.75 * b + 0.25, 2.7 * b + 0.3, 20 * b + 10, 38.5 * b + 1.5};
}

}  // namespace app::features::vr_video
